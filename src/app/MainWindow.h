#pragma once

#include "app/MainMenu.h"
#include "checking/CheckReporter.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>
#include <memory>

class QSplitter;

namespace quorvel {
class RunningChecks;
}

namespace quorvel {

class AlertsPane;
class HelpCommands;
class DatabaseHealthWatch;
class InstanceLock;
class NoticeCommands;
class NoticeWindow;
class ResultsPanel;
class CategoriesDialog;
class CategoryPicker;
class SoundPicker;
class TrayIcon;
class WatchReminders;
class WatchedWindow;

// The main window. Its creation runs the start-up sequence: data folder,
// command line and logging, edition skin, database, update marker and reset,
// alert list, results, application title and "Start with Windows". A step
// that fails shows its message and the later steps do not run; without its
// database the program then ends rather than show a window whose every
// command fails (startupCompleted). It receives the check workers' reports.
class MainWindow : public QMainWindow, public CheckReporter
{
    Q_OBJECT
public:
    // arguments: the command line without the program's name. trayAvailable:
    // whether the desktop has a system tray; without one the window never
    // hides into it.
    MainWindow(const QStringList& arguments, bool trayAvailable, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window as the command line asked: normally, or in the tray.
    void showAtStart();
    // "Show Tallyhawk", a double click on the tray icon, a notice's link:
    // back from the tray or the minimised state, to the front.
    void showMainWindow();
    // A single click on the tray icon: a window on view goes into the tray,
    // any other comes back.
    void toggleFromTray();

    bool startMinimized() const { return m_startMinimized; }
    // Whether every step of the start-up sequence ran.
    bool startupCompleted() const { return m_startupCompleted; }

    AlertsPane* alertsPane() const { return m_alertsPane; }
    ResultsPanel* resultsPanel() const { return m_resultsPanel; }
    NoticeWindow* noticeWindow() const;
    NoticeCommands* noticeCommands() const { return m_notices; }
    TrayIcon* trayIcon() const { return m_tray; }
    SoundPicker* soundPicker() const { return m_soundPicker; }
    HelpCommands* helpCommands() const { return m_help; }
    const MainMenu& mainMenu() const { return m_menu; }
    // The whole check of the database that runs a while after start-up;
    // null when the start-up did not open the database.
    DatabaseHealthWatch* databaseHealthWatch() const { return m_healthWatch; }
    // The reminders of watched auctions; null when the start-up did not
    // open the database.
    WatchReminders* watchReminders() const { return m_reminders; }

    // CheckReporter
    void showStatus(const QString& alertName, qint32 alertId, const QString& text) override;
    void showNotice(const CheckNotice& notice) override;
    void playAlertSound() override;
    void showNewItems(const NewItems& found) override;
    void showPriceDrop(const PriceDrop& drop) override;
    void finishCheck(const QString& alertName, qint32 alertId) override;

public slots:
    // A link of a notice: back from the tray, then that alert in the editor.
    void openAlertFromNotice(const QString& target);

signals:
    // The window was closed: the program ends now.
    void programEnding();

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrame();
    void sizeAreas();
    void placeFrame();
    void connectParts();
    void runStartupSequence(const QStringList& arguments);
    void startReminders();
    void showStartupFailure(const QString& message, QMessageBox::Icon icon = QMessageBox::Critical);
    void setStartAtLogin(bool checked);
    // The open alert's results are before the user when the window is on
    // view (and, unless the user just asked for it, the active one): its
    // share of the tray's count goes.
    void noteOpenAlertSeen(bool onlyWhenActive);
    // Once, when the whole check found damage: in plain words, not modal.
    void tellDatabaseDamage();

    MainMenu m_menu;
    AlertsPane* m_alertsPane = nullptr;
    ResultsPanel* m_resultsPanel = nullptr;
    QSplitter* m_splitter = nullptr;
    NoticeCommands* m_notices = nullptr;
    SoundPicker* m_soundPicker = nullptr;
    HelpCommands* m_help = nullptr;
    CategoriesDialog* m_categoriesDialog = nullptr;
    CategoryPicker* m_categoryPicker = nullptr;
    RunningChecks* m_checks = nullptr;
    TrayIcon* m_tray = nullptr;
    // Held for the whole run: keeps other copies from compacting under us.
    std::unique_ptr<InstanceLock> m_instanceLock;
    DatabaseHealthWatch* m_healthWatch = nullptr;
    WatchReminders* m_reminders = nullptr;
    WatchedWindow* m_watchedWindow = nullptr; // made when first asked for
    bool m_startMinimized = false;
    bool m_startupCompleted = false;
    // Set once the frame has been placed with the frame's size the window
    // manager gave (known only after the window is on the screen).
    bool m_frameFitted = false;
};

} // namespace quorvel
