/*
 * Defines the program's log categories and sends texts, values and errors through Qt's category
 * logging, from where the installed message handler takes them.
 */
#include "base/Logging.h"

// The threshold lets warnings and errors through by default, while debug and info entries wait for
// setLoggingEnabled(true).
Q_LOGGING_CATEGORY(lcApp, "quorvel.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStorage, "quorvel.storage", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAlerts, "quorvel.alerts", QtWarningMsg)
Q_LOGGING_CATEGORY(lcChecking, "quorvel.checking", QtWarningMsg)
Q_LOGGING_CATEGORY(lcResults, "quorvel.results", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCategories, "quorvel.categories", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "quorvel.net", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdates, "quorvel.updates", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSounds, "quorvel.sounds", QtWarningMsg)

namespace quorvel {

void logMessage(LogCategory category, const QString& text)
{
    qCInfo(category()).noquote() << text;
}

void logValue(LogCategory category, const QString& name, const QVariant& value)
{
    // Types that QVariant cannot turn into text appear as an empty value.
    qCInfo(category()).noquote() << name << "=" << value.toString();
}

void logError(LogCategory category, const QString& text)
{
    qCCritical(category()).noquote() << text;
}

void setLoggingEnabled(bool enabled)
{
    // Replaces the rules of the call before. The "false" rule covers every level, so logError() is
    // silent too while logging is off.
    QLoggingCategory::setFilterRules(enabled ? QStringLiteral("quorvel.*=true") : QStringLiteral("quorvel.*=false"));
}

} // namespace quorvel
