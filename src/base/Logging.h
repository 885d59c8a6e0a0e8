#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariant>

// The program's structured log: method scopes, messages, named values and
// errors, one category per subsystem. Everything is off unless start-up
// switches logging on (file or TCP sink, see LogSinks).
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

// Logs "Enter <name>" now and "Leave <name>" when the scope ends.
class LogScope
{
public:
    LogScope(LogCategory category, const char* name);
    ~LogScope();
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;

private:
    LogCategory m_category;
    const char* m_name;
};

void logMessage(LogCategory category, const QString& text);
void logValue(LogCategory category, const QString& name, const QVariant& value);
void logError(LogCategory category, const QString& text);

// Turns every category of the program on or off (off at start).
void setLoggingEnabled(bool enabled);

} // namespace quorvel

#define QUORVEL_LOG_SCOPE(category) ::quorvel::LogScope quorvelLogScope_(category, Q_FUNC_INFO)
