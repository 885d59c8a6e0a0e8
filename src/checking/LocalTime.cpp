/*
 * Converts between the program's local time texts, the service's times and QDateTime. Reading a
 * local text tries the fixed own form first and the slower general forms after it; both yield the
 * bare date and time of day marked as UTC, so that no time-zone rule shifts them. parseLocalTime
 * turns that into real local time, while wallClockDistance subtracts in the bare form. toLocalTime
 * does not convert time zones: it carries the distance between two service times over to the local
 * clock.
 */
#include "checking/LocalTime.h"

#include <QLocale>
#include <QStringList>

namespace quorvel {

namespace {

// The number made of `count` digits at `position` (counting from 0).
std::optional<int> digitsAt(const QString& text, qsizetype position, qsizetype count)
{
    // The text must reach at least position + count, which callers make sure of by checking its
    // length first. "07" gives 0 * 10 + 0, then 0 * 10 + 7 = 7; a character other than 0 to 9
    // gives nothing.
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

QString formatLocalTime(const QDateTime& local)
{
    // Written by hand: the format-string routines cost more than the rest of
    // an item's processing.
    const QDate date = local.date();
    const QTime time = local.time();
    // Exactly midnight is written as the date alone, and the parsers below read a bare date back
    // as 00:00.
    if (time.msecsSinceStartOfDay() == 0)
        return QString::asprintf("%02d/%02d/%04d", date.day(), date.month(), date.year());
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", date.day(), date.month(), date.year(), time.hour(),
                             time.minute(), time.second());
}

namespace {

// Texts written in another form than the program's own: a time of day with
// or without seconds, with AM/PM or milliseconds.
std::optional<QDateTime> parseOtherLocalTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString datePart = trimmed.section(QLatin1Char(' '), 0, 0);
    const QString timePart = trimmed.section(QLatin1Char(' '), 1).trimmed();
    const QDate date = QDate::fromString(datePart, kLocalDateFormat);
    if (!date.isValid())
        return std::nullopt;
    if (timePart.isEmpty())
        return QDateTime(date, QTime(0, 0), Qt::UTC);

    static const QStringList kTimeForms{QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("h:mm:ss AP"),
                                        QStringLiteral("h:mm AP"), QStringLiteral("H:mm:ss.zzz")};
    // The C locale keeps AM and PM in English whatever the user's language. The first form that
    // fits the whole time part wins.
    const QLocale c = QLocale::c();
    for (const QString& form : kTimeForms) {
        const QTime time = c.toTime(timePart, form);
        if (time.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    return std::nullopt;
}

// The program's own form, "dd/MM/yyyy" or "dd/MM/yyyy HH:mm:ss", read by
// hand: the results of every check pass through here.
std::optional<QDateTime> parseOwnLocalTime(const QString& text)
{
    // The two lengths are those of "dd/MM/yyyy" and "dd/MM/yyyy HH:mm:ss". Checking them first
    // keeps the fixed positions read below inside the text.
    if (text.size() != 10 && text.size() != 19)
        return std::nullopt;
    const auto separatorAt = [&](qsizetype i, char c) { return text.at(i) == QLatin1Char(c); };
    if (!separatorAt(2, '/') || !separatorAt(5, '/'))
        return std::nullopt;
    const auto day = digitsAt(text, 0, 2);
    const auto month = digitsAt(text, 3, 2);
    const auto year = digitsAt(text, 6, 4);
    // The zeros stand for a text with a date only, which thus passes the check for missing parts
    // and becomes midnight.
    std::optional<int> hour = 0;
    std::optional<int> minute = 0;
    std::optional<int> second = 0;
    if (text.size() == 19) {
        if (!separatorAt(10, ' ') || !separatorAt(13, ':') || !separatorAt(16, ':'))
            return std::nullopt;
        hour = digitsAt(text, 11, 2);
        minute = digitsAt(text, 14, 2);
        second = digitsAt(text, 17, 2);
    }
    if (!day || !month || !year || !hour || !minute || !second)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    // Digits alone do not make a date: 31/02/2024 gets this far and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The date and time of day of a local time text, held without time-zone
// rules (see wallClock).
std::optional<QDateTime> parseWallClock(const QString& text)
{
    if (auto own = parseOwnLocalTime(text))
        return own;
    return parseOtherLocalTime(text);
}

} // namespace

std::optional<QDateTime> parseLocalTime(const QString& text)
{
    const auto fields = parseWallClock(text);
    if (!fields)
        return std::nullopt;
    // Built without a time specification, so the same date and time of day now count as local
    // time, with its daylight-saving rules.
    return QDateTime(fields->date(), fields->time());
}

QDateTime wallClock(const QDateTime& local)
{
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

std::optional<qint64> wallClockDistance(const QString& text, const QDateTime& wallNow)
{
    const auto then = parseWallClock(text);
    if (!then)
        return std::nullopt;
    // wallNow has to come from wallClock, so that both sides are marked as UTC and differ by clock
    // reading alone. The result has no sign: 10:00:00 against 09:59:30 gives 30, as does the
    // reverse.
    return qAbs(then->msecsTo(wallNow)) / 1000;
}

std::optional<QDateTime> parseServiceTime(const QString& text)
{
    // The last digit read below is at index 21, so 22 characters are the least. The separators
    // between the numbers are not checked.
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

std::optional<QString> toLocalTime(const QString& serviceTime, const QString& timestamp, TimeDirection direction,
                                   const QDateTime& now)
{
    const auto item = parseServiceTime(serviceTime);
    const auto stamp = parseServiceTime(timestamp);
    if (!item || !stamp)
        return std::nullopt;
    // With a timestamp of 10:00:00 and an item time of 12:30:00 the distance is 9000 seconds; at a
    // local 18:00:00 that gives 20:30:00, or 15:30:00 when going backwards. The sign is dropped,
    // so direction alone decides which way to go.
    const qint64 seconds = qAbs(stamp->msecsTo(*item)) / 1000;
    const QDateTime local = now.addSecs(direction == TimeDirection::Backwards ? -seconds : seconds);
    // The written form has four digits for the year, so a result outside 1 to 9999 is refused.
    if (!local.isValid() || local.date().year() < 1 || local.date().year() > 9999)
        return std::nullopt;
    return formatLocalTime(local);
}

} // namespace quorvel
