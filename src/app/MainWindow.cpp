#include "app/MainWindow.h"

#include "alerts/AlertFilters.h"
#include "alerts/AlertsPane.h"
#include "app/AppIcon.h"
#include "app/FramePlacement.h"
#include "app/HelpCommands.h"
#include "app/StartMinimized.h"
#include "app/Startup.h"
#include "app/TransferCommands.h"
#include "app/TrayIcon.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "categories/CategoriesDialog.h"
#include "categories/CategoryPicker.h"
#include "checking/FirstSeenPrices.h"
#include "checking/ItemDetails.h"
#include "checking/RunningChecks.h"
#include "checking/WatchListSignals.h"
#include "checking/WatchReminders.h"
#include "checking/WatchedItems.h"
#include "net/Endpoints.h"
#include "notices/NoticeCommands.h"
#include "platform/Autostart.h"
#include "platform/Folders.h"
#include "results/ResultsPanel.h"
#include "results/WatchedWindow.h"
#include "results/WebEngineSetup.h"
#include "sounds/SoundPicker.h"
#include "storage/Database.h"
#include "storage/DatabaseHealthWatch.h"
#include "storage/InstanceLock.h"
#include "ui/EditionSkin.h"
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

MainWindow::MainWindow(const QStringList& arguments, bool trayAvailable, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowIcon(appIcon());
    m_tray = new TrayIcon(trayAvailable, this);
    buildFrame();
    runStartupSequence(arguments);
    sizeAreas();
    placeFrame();
    // Created after the main window, as the program creates its windows.
    m_help = new HelpCommands(this);
    auto* updates = new UpdatesDialog(this);
    connect(m_menu.checkForUpdates, &QAction::triggered, updates, &UpdatesDialog::showFromMenu);
    connect(updates, &UpdatesDialog::programEndRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_categoriesDialog = new CategoriesDialog(this);
    m_categoryPicker = new CategoryPicker(m_alertsPane, this);
    m_soundPicker = new SoundPicker(this);
    m_checks = new RunningChecks(*this, this);
    connectParts();
    if (m_startupCompleted)
        startReminders();
}

MainWindow::~MainWindow() = default;

NoticeWindow* MainWindow::noticeWindow() const
{
    return m_notices->noticeWindow();
}

void MainWindow::buildFrame()
{
    m_menu = buildMainMenu(menuBar());

    // The alerts pane names itself pnlTop and its inner panels.
    m_alertsPane = new AlertsPane;
    m_resultsPanel = new ResultsPanel;
    m_resultsPanel->setObjectName(QStringLiteral("pnlResults"));
    m_notices = new NoticeCommands(this);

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

void MainWindow::sizeAreas()
{
    const int lowerHeight = kClientHeight - statusBar()->sizeHint().height() - kSplitterWidth - kTopAreaHeight;
    m_splitter->setSizes({kTopAreaHeight, lowerHeight});
}

void MainWindow::placeFrame()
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
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    resize(size);
    // The position of a window is that of its frame.
    move(frameTopLeft(size.grownBy(margins), screen->availableGeometry()));
}

void MainWindow::connectParts()
{
    connect(m_menu.startWithWindows, &QAction::triggered, this, &MainWindow::setStartAtLogin);
    connect(m_menu.quit, &QAction::triggered, this, &QWidget::close);
    connect(m_tray, &TrayIcon::quitRequested, this, &QWidget::close);
    connect(m_tray, &TrayIcon::showRequested, this, &MainWindow::showMainWindow);
    connect(m_tray, &TrayIcon::toggleRequested, this, &MainWindow::toggleFromTray);

    m_alertsPane->setCheckStarter(
        [this](const QString& name, qint32 id, const QString& keywords) { m_checks->start(name, id, keywords); });
    connect(m_menu.addNewAlert, &QAction::triggered, m_alertsPane, &AlertsPane::addNewAlert);
    connect(m_menu.checkSelectedAlert, &QAction::triggered, m_alertsPane, &AlertsPane::checkSelectedAlert);
    connect(m_menu.saveChanges, &QAction::triggered, m_alertsPane, &AlertsPane::saveChangesCommand);
    connect(m_menu.deleteAlert, &QAction::triggered, m_alertsPane, &AlertsPane::deleteAlertCommand);
    m_alertsPane->addListAction(m_menu.deleteAlert);
    auto* transfers = new TransferCommands(this, m_alertsPane, m_resultsPanel);
    connect(m_menu.exportResults, &QAction::triggered, transfers, &TransferCommands::exportResults);
    connect(m_menu.exportAlerts, &QAction::triggered, transfers, &TransferCommands::exportAlerts);
    connect(m_menu.importAlerts, &QAction::triggered, transfers, &TransferCommands::importAlerts);
    connect(m_alertsPane, &AlertsPane::resultsReset, m_resultsPanel, &ResultsPanel::resetResults);
    // Its watched auctions went with it: the reminders and the list read again.
    connect(m_alertsPane, &AlertsPane::alertDeleted, this, [] { emit WatchListSignals::instance().changed(); });
    connect(m_alertsPane, &AlertsPane::resultsRequested, m_resultsPanel,
            [this](const QString& alertId, int searchType, int timeWindow) {
                m_resultsPanel->loadResults(alertId, searchType, timeWindow, m_alertsPane->openAlertName());
            });
    connect(m_alertsPane, &AlertsPane::soundConfigRequested, m_soundPicker, &QWidget::show);
    connect(m_notices, &NoticeCommands::alertRequested, this, &MainWindow::openAlertFromNotice);
    connect(m_notices, &NoticeCommands::unseenCountChanged, m_tray, [this](int count, const QString& toolTip) {
        m_tray->setToolTip(toolTip);
        m_tray->showNewCount(count);
    });
    connect(m_menu.notifications, &QAction::triggered, m_notices, &NoticeCommands::showNotificationsDialog);
    connect(m_menu.recentNotices, &QAction::triggered, m_notices, &NoticeCommands::showRecentNotices);
    connect(m_tray, &TrayIcon::recentRequested, m_notices, &NoticeCommands::showRecentNotices);
    // Opening an alert in a window on view is looking at it: its new items
    // leave the tray's count. A check's own reload is not.
    connect(m_alertsPane, &AlertsPane::alertOpened, m_notices, [this](qint32 alertId) {
        if (isVisible() && !isMinimized())
            m_notices->alertSeen(alertId);
    });
    connect(m_alertsPane, &AlertsPane::alertDeleted, m_notices, &NoticeCommands::alertDeleted);
    connect(m_menu.watchedAuctions, &QAction::triggered, this, [this] {
        if (!m_watchedWindow)
            m_watchedWindow = new WatchedWindow(this);
        m_watchedWindow->show();
        m_watchedWindow->raise();
        m_watchedWindow->activateWindow();
    });
    m_help->connectMenu(m_menu);
    connect(m_alertsPane, &AlertsPane::searchHelpRequested, m_help, &HelpCommands::showSearchHelp);
    connect(m_menu.fetchCategories, &QAction::triggered, m_categoriesDialog, [this] {
        m_categoriesDialog->show();
        m_categoriesDialog->raise();
    });
    connect(m_categoriesDialog, &CategoriesDialog::categoriesChanged, m_categoryPicker, &CategoryPicker::refreshTree);
    connect(m_alertsPane, &AlertsPane::selectCategoryRequested, m_categoryPicker, &CategoryPicker::pickForOpenAlert);
}

void MainWindow::startReminders()
{
    m_reminders = new WatchReminders(this);
    connect(m_reminders, &WatchReminders::reminderDue, this, [this](const WatchReminder& reminder) {
        m_notices->showReminder(reminder);
        if (reminder.playSound)
            playAlertSound();
    });
    // After start-up: a reminder that fell due while the program was closed
    // is told once it is up, if the auction still runs.
    QTimer::singleShot(0, m_reminders, &WatchReminders::look);
}

void MainWindow::runStartupSequence(const QStringList& arguments)
{
    QUORVEL_LOG_SCOPE(lcApp);
    programWide.logStatements = false;

    programWide.dataFolder = defaultDataFolder();
    createDataFolder(programWide.dataFolder);

    const StartOptions options = startOptionsFor(arguments);
    startLogging(options, programWide.dataFolder);
    m_startMinimized = options.startMinimized;
    logValue(lcApp, QStringLiteral("gbSavePath"), programWide.dataFolder);
    logValue(lcApp, QStringLiteral("arguments"), arguments.join(QLatin1Char(' ')));

    programWide.editionHost = endpoints::editionHost();
    programWide.templateFile = resultsTemplateFile();
    logValue(lcApp, QStringLiteral("program data folder"), programDataFolder(programWide.templateFile));
    setWindowTitle(baseCaption());
    skinMainWindow(this);

    QString error;
    QString databaseNotice;
    m_instanceLock = std::make_unique<InstanceLock>(programWide.dataFolder);
    if (!openDatabaseAtStart(programWide.dataFolder, *m_instanceLock, &error, &databaseNotice)) {
        logError(lcApp, error);
        showStartupFailure(
            QStringLiteral("%1 cannot use its database and will close.\n\n%2").arg(programWide.productTitle, error));
        return;
    }
    // The program goes on with the new database: a warning, not an error.
    if (!databaseNotice.isEmpty())
        showStartupFailure(databaseNotice, QMessageBox::Warning);
    // A database from before price drops, filters and watched auctions gets
    // their tables, beside the others.
    ensureFirstSeenTable();
    ensureAlertFiltersTable();
    ensureItemDetailsTable();
    ensureWatchedItemsTable();

    clearUpdateMarkerOrReset(programWide.dataFolder, options.resetSettings);

    m_alertsPane->loadAlertList();
    m_resultsPanel->resetResults();
    m_resultsPanel->showPageTab();

    programWide.applicationTitle = windowTitle();
    m_tray->setToolTip(windowTitle());

    m_menu.startWithWindows->setChecked(autostart::isEnabled());

    // The start read a large database only in part; the rest is read beside
    // the program's own work.
    m_healthWatch = new DatabaseHealthWatch(database::path(), this);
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
    box->setModal(false); // a message box is modal unless told otherwise
    box->show();
}

void MainWindow::showStartupFailure(const QString& message, QMessageBox::Icon icon)
{
    QMessageBox box(icon, programWide.applicationTitle, message, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::showAtStart()
{
    if (!m_startMinimized)
        show();
    else if (!m_tray->available()) {
        showMinimized();
        keepMinimizedThroughRecreation(this);
    }
    // With a tray the window starts hidden; the tray icon brings it back.

    // The page's tab is in front from the start: its engine gets ready
    // before the first alert is opened.
    if (webEnginePrepared())
        m_resultsPanel->warmUpWebEngineWhenShown();
}

void MainWindow::showMainWindow()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    m_notices->windowShown();
    noteOpenAlertSeen(false);
}

void MainWindow::noteOpenAlertSeen(bool onlyWhenActive)
{
    if (!isVisible() || isMinimized() || (onlyWhenActive && !isActiveWindow()))
        return;
    const QString openId = m_alertsPane->openAlertId();
    if (!openId.isEmpty())
        m_notices->alertSeen(openId.toInt());
}

void MainWindow::toggleFromTray()
{
    if (isVisible() && !isMinimized())
        hide();
    else
        showMainWindow();
}

void MainWindow::showStatus(const QString& alertName, qint32 alertId, const QString& text)
{
    m_alertsPane->showStatus(alertName, alertId, text);
}

void MainWindow::showNotice(const CheckNotice& notice)
{
    m_notices->showNotice(notice);
}

void MainWindow::playAlertSound()
{
    if (!m_notices->quietNow())
        m_soundPicker->preview();
}

void MainWindow::showNewItems(const NewItems& found)
{
    m_notices->showNewItems(found);
}

void MainWindow::showPriceDrop(const PriceDrop& drop)
{
    m_notices->showPriceDrop(drop);
}

void MainWindow::finishCheck(const QString& alertName, qint32 alertId)
{
    m_alertsPane->finishCheck(alertName, alertId);
    // The reload of the open alert puts its new items before a user who is
    // at the window; hidden, minimised or behind others, they wait unseen.
    if (m_alertsPane->openAlertId() == QString::number(alertId))
        noteOpenAlertSeen(true);
}

void MainWindow::openAlertFromNotice(const QString& target)
{
    QUORVEL_LOG_SCOPE(lcApp);
    showMainWindow();
    m_alertsPane->openAlert(target);
}

void MainWindow::setStartAtLogin(bool checked)
{
    QUORVEL_LOG_SCOPE(lcApp);
    if (checked)
        autostart::enable(programFilePath());
    else
        autostart::disable();
    // The mark shows what is really there, also when writing the entry failed.
    m_menu.startWithWindows->setChecked(autostart::isEnabled());
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The user came to the window (from behind others, or back from the
    // minimised state): the open alert's results are before them.
    if ((event->type() == QEvent::ActivationChange && isActiveWindow())
        || (event->type() == QEvent::WindowStateChange && !isMinimized()))
        noteOpenAlertSeen(true);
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
        placeFrame();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // No confirmation and no waiting: the program ends at once.
    event->accept();
    m_tray->hide();
    // Running checks are stopped, not waited for: their requests are aborted
    // and what they stored so far stays.
    m_checks->stopAll();
    m_categoriesDialog->stopImport();
    if (m_healthWatch)
        m_healthWatch->stop();
    emit programEnding();
}

} // namespace quorvel
