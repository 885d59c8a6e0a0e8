#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariant>

// The program's structured log: messages, named values and errors, one
// category per subsystem (method scopes: LogScope). Everything is off unless
// start-up switches logging on (file or TCP sink, see LogSinks).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcAlerts)
Q_DECLARE_LOGGING_CATEGORY(lcChecking)
Q_DECLARE_LOGGING_CATEGORY(lcResults)
Q_DECLARE_LOGGING_CATEGORY(lcCategories)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
Q_DECLARE_LOGGING_CATEGORY(lcSounds)

namespace quorvel {

// A category as declared above: lcApp, lcStorage, ...
using LogCategory = const QLoggingCategory& (*)();

void logMessage(LogCategory category, const QString& text);
void logValue(LogCategory category, const QString& name, const QVariant& value);
void logError(LogCategory category, const QString& text);

// Turns every category of the program on or off (off at start).
void setLoggingEnabled(bool enabled);

} // namespace quorvel
