#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvel {

// Local time texts: "dd/MM/yyyy HH:mm:ss", or the date alone at midnight.
// The result store writes them and the results views read them back.
inline const QString kLocalDateFormat = QStringLiteral("dd/MM/yyyy");
inline const QString kLocalTimeFormat = QStringLiteral("HH:mm:ss");

QString formatLocalTime(const QDateTime& local);
std::optional<QDateTime> parseLocalTime(const QString& text);

// The same date and time of day as the local reading, held without
// time-zone rules. The texts are wall-clock readings, so distances between
// them and the clock are taken on the wall clock, and each conversion of a
// local time through the system's zone rules (a file check per call) is
// saved: checks and loads handle thousands of them.
QDateTime wallClock(const QDateTime& local);
// Whole seconds between a local time text and a wallClock reading, without
// sign, fractions dropped; nothing when the text cannot be read.
std::optional<qint64> wallClockDistance(const QString& text, const QDateTime& wallNow);

// A service time such as "2009-01-31T18:45:10.000Z", read from the digits at
// their fixed places (the two digits after the point count as milliseconds).
// Nothing when the text is too short or not numeric there.
std::optional<QDateTime> parseServiceTime(const QString& text);

enum class TimeDirection { Backwards, Forwards };

// The local time as far before (Backwards, a start) or after (Forwards, an
// end) `now` as the service time lies from the Timestamp, in whole seconds
// without sign. Nothing when either service time cannot be read, or when the
// local time falls outside the years 1 to 9999 that a local time text holds
// (an item dated 9999 in an answer of today's).
std::optional<QString> toLocalTime(const QString& serviceTime, const QString& timestamp, TimeDirection direction,
                                   const QDateTime& now);

} // namespace quorvel
