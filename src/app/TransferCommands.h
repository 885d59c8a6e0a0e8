#pragma once

#include <QObject>
#include <functional>

class QMainWindow;

namespace quorvel {

class AlertsPane;
class ResultsPanel;

// The commands that take data out of the program and bring alerts back in:
// "Export results…" (the open alert's results as CSV), "Export alerts…" and
// "Import alerts…" (all alerts as one JSON file). The main window connects
// its menu entries to them.
class TransferCommands : public QObject
{
    Q_OBJECT
public:
    enum class FileChoice { SaveResults, SaveAlerts, OpenAlerts };
    // Asks for the file of a command; an empty answer cancels it.
    using FileChooser = std::function<QString(FileChoice choice, const QString& suggestedPath)>;

    TransferCommands(QMainWindow* window, AlertsPane* alerts, ResultsPanel* results);

    // The file dialogs unless a test puts something else.
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

public slots:
    void exportResults();
    void exportAlerts();
    void importAlerts();

private:
    QString suggestedPath(const QString& fileName) const;
    void showDone(const QString& text);

    QMainWindow* m_window;
    AlertsPane* m_alerts;
    ResultsPanel* m_results;
    FileChooser m_chooser;
};

// A file name made of an alert's name: characters that no file name may hold
// on any of the program's platforms become "_".
QString fileNameFor(const QString& alertName, const QString& suffix);

} // namespace quorvel
