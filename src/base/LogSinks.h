#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvel {

// Where the program's log goes once start-up switches it on. One sink at a
// time; starting a sink switches every category of the program on (see
// setLoggingEnabled) and routes Qt's own messages to the sink as well.

// The log on disk, the current file and the one before it together, never
// grows past this size.
inline constexpr qint64 kLogFileMaxBytes = 4 * 1024 * 1024;

// The log viewer a developer runs on this machine to receive the TCP log.
inline constexpr quint16 kLogViewerPort = 4228;

// Writes the log into the file at path (its folder is created). When the next
// line would carry the file past half of maxBytes, the file is moved to
// path + ".1" (replacing an earlier one) and a fresh file is begun, so the two
// files together stay within maxBytes. Returns false when the
// file cannot be opened; logging then stays off.
bool startFileLog(const QString& path, qint64 maxBytes = kLogFileMaxBytes);

// Sends the log, one line per entry, to a log viewer listening at host:port.
// Never blocks the caller: lines go through a thread of the sink's own. While
// no viewer listens, lines are dropped and the connection is tried again
// every few seconds.
void startTcpLog(const QString& host = QStringLiteral("127.0.0.1"), quint16 port = kLogViewerPort);

// Switches logging off, flushes and closes the sink.
void stopLog();

// Whether a sink is active.
bool logActive();

} // namespace quorvel
