#include "app/MainWindow.h"


#include "alerts/AlertsPane.h"
#include "app/AppIcon.h"
#include "app/FramePlacement.h"
#include "app/HelpCommands.h"
#include "app/NoticeCommands.h"
#include "base/ProgramWide.h"
#include "base/Logging.h"
#include "app/StartMinimized.h"
#include "app/Startup.h"
#include "app/TrayIcon.h"
#include "app/TransferCommands.h"
#include "ui/EditionSkin.h"
#include "categories/CategoriesDialog.h"
#include "categories/CategoryPicker.h"
#include "checking/CheckWorkers.h"
#include "checking/FirstSeenPrices.h"
#include "checking/Notices.h"
#include "checking/NoticeWindow.h"
#include "net/Endpoints.h"
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "results/ResultsPanel.h"
#include "results/WebEngineSetup.h"
#include "sounds/SoundPicker.h"
#include "storage/DatabaseHealthWatch.h"
#include "storage/InstanceLock.h"
#include "storage/Sql.h"
#include "updates/UpdatesDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

namespace quorvel {

namespace {

constexpr int kClientWidth = 827;
constexpr int kClientHeight = 727;
constexpr int kTopAreaHeight = 313;
constexpr int kSplitterWidth = 3;
// The whole check of the database waits until the start-up's work is done.
constexpr std::chrono::minutes kWholeCheckDelay{1};

QString baseCaption()
{
    return QStringLiteral("Tallyhawk v") + kProgramVersion;
}

} // namespace

MainWindow::MainWindow(const QStringList& arguments, bool trayAvailable, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowIcon(AppIcon());
    m_tray = new TrayIcon(trayAvailable, this);
    BuildFrame();
    RunStartupSequence(arguments);
    SizeAreas();
    PlaceFrame();
    // Created after the main window, as the program creates its windows.
    m_help = new HelpCommands(this);
    auto* updates = new UpdatesDialog(this);
    connect(m_menu.checkForUpdates, &QAction::triggered, updates, &UpdatesDialog::showFromMenu);
    connect(updates, &UpdatesDialog::programEndRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_categoriesDialog = new CategoriesDialog(this);
    m_categoryPicker = new CategoryPicker(m_alertsPane, this);
    m_soundPicker = new SoundPicker(this);
    m_checks = new CheckWorkers(*this, this);
    ConnectParts();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildFrame()
{
    m_menu = BuildMainMenu(menuBar());

    // The alerts pane names itself pnlTop and its inner panels.
    m_alertsPane = new AlertsPane;
    m_resultsPanel = new ResultsPanel;
    m_resultsPanel->setObjectName(QStringLiteral("pnlResults"));
    m_notice = new NoticeWindow(this);
    m_notices = new NoticeCommands(*m_notice, *m_tray, this);

    m_splitter = new QSplitter(Qt::Vertical);
    auto* splitter = m_splitter;
    splitter->setObjectName(QStringLiteral("splMain"));
    splitter->setHandleWidth(kSplitterWidth);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_alertsPane);
    splitter->addWidget(m_resultsPanel);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    // The keyboard starts in the alert list.
    m_alertsPane->setFocus();

    statusBar()->setObjectName(QStringLiteral("statusBar"));
}

void MainWindow::SizeAreas()
{
    const int lowerHeight = kClientHeight - statusBar()->sizeHint().height() - kSplitterWidth - kTopAreaHeight;
    m_splitter->setSizes({kTopAreaHeight, lowerHeight});
}

void MainWindow::PlaceFrame()
{
    // The client area is what lies below the menu bar; the status bar is part
    // of it. Measured after the skin, which restyles the menu bar.
    const QSize size(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(size);
        return;
    }
    // Before the window is first shown the frame's size is not known yet
    // (no margins); moveEvent() places it again once it is.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    resize(size);
    // The position of a window is that of its frame.
    move(FrameTopLeft(size.grownBy(margins), screen->availableGeometry()));
}

void MainWindow::ConnectParts()
{
    connect(m_menu.startWithWindows, &QAction::triggered, this, &MainWindow::setStartWithWindows);
    connect(m_menu.quit, &QAction::triggered, this, &QWidget::close);
    connect(m_tray, &TrayIcon::quitRequested, this, &QWidget::close);
    connect(m_tray, &TrayIcon::showRequested, this, &MainWindow::ShowMainWindow);
    connect(m_tray, &TrayIcon::toggleRequested, this, &MainWindow::ToggleFromTray);

    m_alertsPane->setCheckStarter([this](const QString& name, qint32 id, const QString& keywords) {
        m_checks->Start(name, id, keywords);
    });
    connect(m_menu.addNewAlert, &QAction::triggered, m_alertsPane, &AlertsPane::addNewAlert);
    connect(m_menu.checkSelectedAlert, &QAction::triggered, m_alertsPane, &AlertsPane::checkSelectedAlert);
    connect(m_menu.saveChanges, &QAction::triggered, m_alertsPane, &AlertsPane::SaveChangesCommand);
    connect(m_menu.deleteAlert, &QAction::triggered, m_alertsPane, &AlertsPane::DeleteAlertCommand);
    m_alertsPane->addListAction(m_menu.deleteAlert);
    auto* transfers = new TransferCommands(this, m_alertsPane, m_resultsPanel);
    connect(m_menu.exportResults, &QAction::triggered, transfers, &TransferCommands::exportResults);
    connect(m_menu.exportAlerts, &QAction::triggered, transfers, &TransferCommands::exportAlerts);
    connect(m_menu.importAlerts, &QAction::triggered, transfers, &TransferCommands::importAlerts);
    connect(m_alertsPane, &AlertsPane::resultsReset, m_resultsPanel, &ResultsPanel::ResetResults);
    connect(m_alertsPane, &AlertsPane::resultsRequested, m_resultsPanel,
            [this](const QString& alertId, int searchType, int timeWindow) {
                m_resultsPanel->LoadResults(alertId, searchType, timeWindow, m_alertsPane->OpenAlertName());
            });
    connect(m_alertsPane, &AlertsPane::soundConfigRequested, m_soundPicker, &QWidget::show);
    connect(m_notice, &NoticeWindow::anchorClicked, this, &MainWindow::openAlertFromNotice);
    connect(m_notices, &NoticeCommands::alertRequested, this, &MainWindow::openAlertFromNotice);
    connect(m_menu.notifications, &QAction::triggered, m_notices, &NoticeCommands::showNotificationsDialog);
    connect(m_menu.recentNotices, &QAction::triggered, m_notices, &NoticeCommands::showRecentNotices);
    connect(m_tray, &TrayIcon::recentRequested, m_notices, &NoticeCommands::showRecentNotices);
    // Opening an alert is looking at it: its new items leave the tray's count.
    connect(m_alertsPane, &AlertsPane::resultsRequested, m_notices,
            [this](const QString& alertId) { m_notices->alertOpened(alertId.toInt()); });
    m_help->ConnectMenu(m_menu);
    connect(m_alertsPane, &AlertsPane::searchHelpRequested, m_help, &HelpCommands::ShowSearchHelp);
    connect(m_menu.fetchCategories, &QAction::triggered, m_categoriesDialog, [this] {
        m_categoriesDialog->show();
        m_categoriesDialog->raise();
    });
    connect(m_categoriesDialog, &CategoriesDialog::categoriesChanged, m_categoryPicker, &CategoryPicker::RefreshTree);
    connect(m_alertsPane, &AlertsPane::selectCategoryRequested, m_categoryPicker, &CategoryPicker::pickForOpenAlert);
}

void MainWindow::RunStartupSequence(const QStringList& arguments)
{
    QUORVEL_LOG_SCOPE(lcApp);
    programWide.logStatements = false;

    programWide.dataFolder = DefaultDataFolder();
    CreateDataFolder(programWide.dataFolder);

    const StartOptions options = StartOptionsFor(arguments);
    StartLogging(options, programWide.dataFolder);
    m_startMinimized = options.startMinimized;
    LogValue(lcApp, QStringLiteral("gbSavePath"), programWide.dataFolder);
    LogValue(lcApp, QStringLiteral("arguments"), arguments.join(QLatin1Char(' ')));

    programWide.editionHost = Endpoints::EditionHost();
    programWide.templateFile = QStringLiteral("_mytmpf.dat");
    LogValue(lcApp, QStringLiteral("program data folder"), ProgramDataFolder(programWide.templateFile));
    setWindowTitle(baseCaption());
    SkinMainWindow(this);

    QString error;
    QString databaseNotice;
    m_instanceLock = std::make_unique<InstanceLock>(programWide.dataFolder);
    if (!OpenDatabaseAtStart(programWide.dataFolder, *m_instanceLock, &error, &databaseNotice)) {
        LogError(lcApp, error);
        ShowStartupFailure(error);
        return;
    }
    if (!databaseNotice.isEmpty())
        ShowStartupFailure(databaseNotice);
    // A database from before price drops gets their table.
    EnsureFirstSeenTable();

    ClearUpdateMarkerOrReset(programWide.dataFolder, options.resetSettings);

    m_alertsPane->LoadAlertList();
    m_resultsPanel->ResetResults();
    m_resultsPanel->showPageTab();

    programWide.applicationTitle = windowTitle();
    m_tray->setToolTip(windowTitle());

    m_menu.startWithWindows->setChecked(Autostart::IsEnabled());

    // The start read a large database only in part; the rest is read beside
    // the program's own work.
    m_healthWatch = new DatabaseHealthWatch(Database::Path(), this);
    connect(m_healthWatch, &DatabaseHealthWatch::damageFound, this, &MainWindow::tellDatabaseDamage);
    m_healthWatch->startAfter(kWholeCheckDelay);
    m_startupCompleted = true;
}

void MainWindow::tellDatabaseDamage()
{
    // Not modal: the program goes on with the database as it is.
    auto* box = new QMessageBox(
        QMessageBox::Warning, programWide.applicationTitle,
        QStringLiteral("%1 found damage in its database.\n\nYou can go on working. At the next start the program "
                       "keeps the damaged file aside, makes a new database of everything that can still be read "
                       "and tells you what was saved.")
            .arg(programWide.productTitle),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("msgDatabaseDamage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);  // a message box is modal unless told otherwise
    box->show();
}

void MainWindow::ShowStartupFailure(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, programWide.applicationTitle, message,
                    QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::ShowAtStart()
{
    if (!m_startMinimized)
        show();
    else if (!m_tray->available()) {
        showMinimized();
        KeepMinimizedThroughRecreation(this);
    }
    // With a tray the window starts hidden; the tray icon brings it back.

    // The page's tab is in front from the start: its engine gets ready
    // before the first alert is opened.
    if (WebEnginePrepared())
        m_resultsPanel->WarmUpWebEngineWhenShown();
}

void MainWindow::ShowMainWindow()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    m_notices->windowShown();
}

void MainWindow::ToggleFromTray()
{
    if (isVisible() && !isMinimized())
        hide();
    else
        ShowMainWindow();
}

void MainWindow::ShowStatus(const QString& alertName, qint32 alertId, const QString& text)
{
    m_alertsPane->ShowStatus(alertName, alertId, text);
}

void MainWindow::ShowNotice(const QString& noticeText)
{
    m_notices->ShowNotice(noticeText);
}

void MainWindow::PlayAlertSound()
{
    if (!m_notices->quietNow())
        m_soundPicker->Preview();
}

void MainWindow::ShowNewItems(const NewItems& found)
{
    m_notices->ShowNewItems(found, NewItemsNotice(found.alertName, found.alertId, found.count));
}

void MainWindow::ShowPriceDrop(const PriceDrop& drop)
{
    m_notices->ShowPriceDrop(drop, PriceDropNotice(drop));
}

void MainWindow::FinishCheck(const QString& alertName, qint32 alertId)
{
    m_alertsPane->FinishCheck(alertName, alertId);
}

void MainWindow::openAlertFromNotice(const QString& target)
{
    QUORVEL_LOG_SCOPE(lcApp);
    ShowMainWindow();
    m_alertsPane->OpenAlert(target);
}

void MainWindow::setStartWithWindows(bool checked)
{
    QUORVEL_LOG_SCOPE(lcApp);
    if (checked)
        Autostart::Enable(ProgramFilePath());
    else
        Autostart::Disable();
    // The mark shows what is really there, also when writing the entry failed.
    m_menu.startWithWindows->setChecked(Autostart::IsEnabled());
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_tray->available() || !isMinimized())
        return;
    // Hidden once the state change has settled; only the tray icon remains.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized())
            hide();
    });
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (m_frameFitted || frameGeometry() == geometry())
        return;
    // The window manager has put its frame around the window. Placed before
    // the frame's size was known, the frame may reach past the free area:
    // place it again, now with its real size.
    m_frameFitted = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !screen->availableGeometry().contains(frameGeometry()))
        PlaceFrame();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // No confirmation and no waiting: the program ends at once.
    event->accept();
    m_tray->hide();
    // Running checks are stopped, not waited for: their requests are aborted
    // and what they stored so far stays.
    m_checks->StopAll();
    m_categoriesDialog->StopImport();
    if (m_healthWatch)
        m_healthWatch->stop();
    emit programEnding();
}

} // namespace quorvel
