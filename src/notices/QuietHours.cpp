#include "notices/QuietHours.h"

#include <QTimeZone>
#include <array>

namespace quorvel {

namespace {

// That day and time on the clock `like` is read on.
QDateTime onClockOf(const QDateTime& like, QDate day, QTime time)
{
    if (like.timeSpec() == Qt::TimeZone)
        return QDateTime(day, time, like.timeZone());
    return QDateTime(day, time, like.timeSpec(), like.timeSpec() == Qt::OffsetFromUTC ? like.offsetFromUtc() : 0);
}

// The first moment of `day` at which the clock reads `time`: where the clocks
// went back, that time came once before the moment the plain constructor may
// give.
QDateTime firstMomentAt(const QDateTime& like, QDate day, QTime time)
{
    QDateTime moment = onClockOf(like, day, time);
    constexpr std::array<int, 2> kShifts{3600, 1800}; // the sizes clocks go back by
    for (const int shift : kShifts) {
        const QDateTime earlier = moment.addSecs(-shift);
        if (earlier.date() == day && earlier.time() == time)
            return earlier;
    }
    return moment;
}

} // namespace

bool insideQuietPeriod(QTime from, QTime to, const QDateTime& at)
{
    if (!from.isValid() || !to.isValid() || !at.isValid() || from == to)
        return false;
    // The period that holds `at` started today or, over midnight, yesterday.
    for (const QDate day : {at.date(), at.date().addDays(-1)}) {
        const QDateTime start = firstMomentAt(at, day, from);
        if (!start.isValid() || start > at)
            continue;
        const QDateTime end = firstMomentAt(at, from < to ? day : day.addDays(1), to);
        return at < end;
    }
    return false;
}

} // namespace quorvel
