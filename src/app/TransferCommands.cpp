/*
 * Carries out three commands of the main window: exporting the shown results as CSV, exporting the
 * alerts and importing alerts. Each asks m_chooser for a path, starting from suggestedPath, and
 * ends silently when the path comes back empty, as it does on cancel. The reading and writing is
 * done by helpers that report failure as text, which is logged and shown in a message. A finished
 * export is told in the status bar through showDone, a finished import in a message, since it may
 * have skipped names to list.
 */
#include "app/TransferCommands.h"

#include "alerts/AlertMessages.h"
#include "alerts/AlertsPane.h"
#include "alerts/AlertsTransfer.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "platform/FileSync.h"
#include "results/ResultsCsv.h"
#include "results/ResultsPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>

namespace quorvel {

namespace {

constexpr int kStatusMessageMs = 8000;
// Names of skipped alerts listed in the import's message; more are counted.
constexpr int kListedSkips = 15;

QString chooseWithDialog(QWidget* parent, TransferCommands::FileChoice choice, const QString& suggested)
{
    const QString json = QStringLiteral("Alerts (*.json);;All files (*)");
    switch (choice) {
    case TransferCommands::FileChoice::SaveResults:
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export results"), suggested,
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    case TransferCommands::FileChoice::SaveAlerts:
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Export alerts"), suggested, json);
    case TransferCommands::FileChoice::OpenAlerts:
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Import alerts"), suggested, json);
    }
    // Reached only by a value outside the enumeration; the callers take the empty path for a
    // cancelled choice.
    return {};
}

// With 2 alerts added and 20 skipped, the text says "Imported 2 alerts.", lists the first 15
// skipped names and ends with "and 5 more". With exactly 15 skipped the last line is left out.
QString importMessage(const ImportOutcome& outcome)
{
    QString text = outcome.added.size() == 1 ? QStringLiteral("Imported 1 alert.")
                                             : QStringLiteral("Imported %1 alerts.").arg(outcome.added.size());
    if (outcome.skipped.isEmpty())
        return text;
    text += QStringLiteral("\n\nSkipped %1 whose name exists already:\n").arg(outcome.skipped.size());
    text += outcome.skipped.mid(0, kListedSkips).join(QLatin1Char('\n'));
    if (outcome.skipped.size() > kListedSkips)
        text += QStringLiteral("\nand %1 more").arg(outcome.skipped.size() - kListedSkips);
    return text;
}

} // namespace

// Makes a file name of an alert's name, which may hold characters that file systems refuse: "TV
// 4/3: new" with ".csv" gives "TV 4_3_ new.csv". A blank name becomes "alert.csv", and ".x"
// becomes "alert.x.csv", as a leading dot would hide the file on Unix. Different names can give
// the same result, such as "a/b" and "a:b".
QString fileNameFor(const QString& alertName, const QString& suffix)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString name = alertName;
    name.replace(forbidden, QStringLiteral("_"));
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("alert"));
    return name + suffix;
}

TransferCommands::TransferCommands(QMainWindow* window, AlertsPane* alerts, ResultsPanel* results)
    : QObject(window), m_window(window), m_alerts(alerts), m_results(results)
{
    // The window is this object's parent, so the captured pointer stays valid as long as the
    // chooser is kept here.
    m_chooser = [window](FileChoice choice, const QString& suggested) {
        return chooseWithDialog(window, choice, suggested);
    };
}

QString TransferCommands::suggestedPath(const QString& fileName) const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that was never created; the home folder then stands
    // in.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(fileName);
}

void TransferCommands::showDone(const QString& text)
{
    m_window->statusBar()->showMessage(text, kStatusMessageMs);
}

void TransferCommands::exportResults()
{
    QUORVEL_LOG_SCOPE(lcApp);
    if (m_alerts->openAlertId().isEmpty()) {
        showAlertMessage(m_window, QMessageBox::Warning,
                         QStringLiteral("Open an alert first: its results are what is exported."));
        return;
    }
    const QString path = m_chooser(FileChoice::SaveResults,
                                   suggestedPath(fileNameFor(m_alerts->openAlertName(), QStringLiteral(".csv"))));
    if (path.isEmpty())
        return;
    // Read after the dialog has closed, so the file gets what the panel shows now, even if that
    // changed while the user was choosing.
    const QList<QStringList> records = m_results->shownResultsRecords();
    QString reason;
    if (!writeWholeFile(path, csvText(records), &reason)) {
        logError(lcApp, QStringLiteral("Export of results failed: ") + reason);
        // Both texts go into one arg call: chained calls would put the reason into a "%2" that
        // happens to stand in the path.
        showAlertMessage(m_window, QMessageBox::Critical,
                         QStringLiteral("The results were not exported.\nCannot write \"%1\": %2").arg(path, reason));
        return;
    }
    // The number told is one less than the records written: 21 records are reported as 20 results.
    showDone(QStringLiteral("Exported %1 results to %2").arg(records.size() - 1).arg(QDir::toNativeSeparators(path)));
}

void TransferCommands::exportAlerts()
{
    QUORVEL_LOG_SCOPE(lcApp);
    const QString path = m_chooser(FileChoice::SaveAlerts, suggestedPath(QStringLiteral("alerts.json")));
    if (path.isEmpty())
        return;
    QString error;
    if (!exportAlertsToFile(path, &error)) {
        logError(lcApp, error);
        showAlertMessage(m_window, QMessageBox::Critical, QStringLiteral("The alerts were not exported.\n") + error);
        return;
    }
    showDone(QStringLiteral("Exported the alerts to ") + QDir::toNativeSeparators(path));
}

void TransferCommands::importAlerts()
{
    QUORVEL_LOG_SCOPE(lcApp);
    // With no file name to suggest, the path is the folder alone, where the dialog opens.
    const QString path = m_chooser(FileChoice::OpenAlerts, suggestedPath(QString()));
    if (path.isEmpty())
        return;
    const ImportOutcome outcome = importAlertsFromFile(path);
    if (!outcome.error.isEmpty()) {
        logError(lcApp, outcome.error);
        showAlertMessage(m_window, QMessageBox::Critical, QStringLiteral("No alert was imported.\n") + outcome.error);
        return;
    }
    // Reached only without an error; the list is empty when the import added nothing, for instance
    // because every name existed already.
    m_alerts->addImportedAlerts(outcome.added);
    showAlertMessage(m_window, QMessageBox::Information, importMessage(outcome));
}

} // namespace quorvel
