#include "checking/LocalTime.h"

namespace quorvel {

namespace {

// The number made of `count` digits at `position` (counting from 0).
std::optional<int> digitsAt(const QString& text, qsizetype position, qsizetype count)
{
    int value = 0;
    for (qsizetype i = position; i < position + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

QString FormatLocalTime(const QDateTime& local)
{
    const QString date = local.date().toString(kLocalDateFormat);
    if (local.time().msecsSinceStartOfDay() == 0)
        return date;
    return date + QLatin1Char(' ') + local.time().toString(kLocalTimeFormat);
}

std::optional<QDateTime> ParseLocalTime(const QString& text)
{
    QDateTime value = QDateTime::fromString(text, kLocalDateFormat + QLatin1Char(' ') + kLocalTimeFormat);
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, kLocalDateFormat), QTime(0, 0));
    if (!value.isValid())
        return std::nullopt;
    return value;
}

std::optional<QDateTime> ParseServiceTime(const QString& text)
{
    if (text.size() < 22)
        return std::nullopt;
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    const auto msec = digitsAt(text, 20, 2);
    if (!year || !month || !day || !hour || !minute || !second || !msec)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second, *msec);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Only differences between two service times are used; UTC keeps them
    // free of daylight-saving jumps.
    return QDateTime(date, time, Qt::UTC);
}

std::optional<QString> ToLocalTime(const QString& serviceTime, const QString& timestamp,
                                   TimeDirection direction, const QDateTime& now)
{
    const auto item = ParseServiceTime(serviceTime);
    const auto stamp = ParseServiceTime(timestamp);
    if (!item || !stamp)
        return std::nullopt;
    const qint64 seconds = qAbs(stamp->msecsTo(*item)) / 1000;
    return FormatLocalTime(now.addSecs(direction == TimeDirection::Backwards ? -seconds : seconds));
}

} // namespace quorvel
