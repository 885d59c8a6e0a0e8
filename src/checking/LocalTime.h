#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvel {

// Local time texts: "dd/MM/yyyy HH:mm:ss", or the date alone at midnight.
// The result store writes them and the results views read them back.
inline const QString kLocalDateFormat = QStringLiteral("dd/MM/yyyy");
inline const QString kLocalTimeFormat = QStringLiteral("HH:mm:ss");

QString FormatLocalTime(const QDateTime& local);
std::optional<QDateTime> ParseLocalTime(const QString& text);

// A service time such as "2009-01-31T18:45:10.000Z", read from the digits at
// their fixed places (the two digits after the point count as milliseconds).
// Nothing when the text is too short or not numeric there.
std::optional<QDateTime> ParseServiceTime(const QString& text);

enum class TimeDirection { Backwards, Forwards };

// The local time as far before (Backwards, a start) or after (Forwards, an
// end) `now` as the service time lies from the Timestamp, in whole seconds
// without sign. Nothing when either service time cannot be read.
std::optional<QString> ToLocalTime(const QString& serviceTime, const QString& timestamp,
                                   TimeDirection direction, const QDateTime& now);

} // namespace quorvel
