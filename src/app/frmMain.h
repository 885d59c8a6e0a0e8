#pragma once

#include "app/MainMenu.h"

#include <QMainWindow>
#include <QStringList>

namespace quorvel {

class AlertsPane;
class ResultsPanel;
class TrayIcon;

// The main window. Its creation runs the start-up sequence: data folder,
// command line and logging, edition skin, database, update marker and reset,
// results, application title and "Start with Windows". A step that fails shows
// its message and the later steps do not run; the window still comes up.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    // arguments: the command line without the program's name. trayAvailable:
    // whether the desktop has a system tray; without one the window never
    // hides into it.
    TForm1(const QStringList& arguments, bool trayAvailable, QWidget* parent = nullptr);
    ~TForm1() override;

    // Shows the window as the command line asked: normally, or in the tray.
    void ShowAtStart();
    // "Show Tallyhawk", a double click on the tray icon, a notice's link:
    // back from the tray or the minimised state, to the front.
    void ShowMainWindow();

    bool startMinimized() const { return m_startMinimized; }
    // Whether every step of the start-up sequence ran.
    bool startupCompleted() const { return m_startupCompleted; }

    AlertsPane* alertsPane() const { return m_alertsPane; }
    ResultsPanel* resultsPanel() const { return m_resultsPanel; }
    const MainMenu& mainMenu() const { return m_menu; }

signals:
    // The window was closed: the program ends now.
    void programEnding();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFrame();
    void RunStartupSequence(const QStringList& arguments);
    void ShowStartupFailure(const QString& message);
    void StartWithWindowsClick(bool checked);

    MainMenu m_menu;
    AlertsPane* m_alertsPane = nullptr;
    ResultsPanel* m_resultsPanel = nullptr;
    TrayIcon* m_tray = nullptr;
    bool m_startMinimized = false;
    bool m_startupCompleted = false;
};

} // namespace quorvel
