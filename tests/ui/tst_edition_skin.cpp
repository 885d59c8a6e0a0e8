/*
 * Runs the edition's skin routines on test windows and dialogs, then checks the resulting menus,
 * texts, tabs, colours and button painting. The main window tests build a SkinTestWindow, pass it
 * to skinMainWindow and look its widgets up by object name. The dialog tests fill a plain QDialog
 * with the named controls a routine is expected to change, and reach the routine through
 * kDialogRoutines. Colours are checked in palettes and style sheets, and for some widgets also in
 * pixels grabbed after painting. The programWide state is shared by the whole process, so init()
 * sets it again before each test.
 */
#include "SkinTestWindow.h"
#include "TempHome.h"
#include "base/ProgramVersion.h"
#include "base/ProgramWide.h"
#include "ui/EditionSkin.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace quorvel;

namespace {

using SkinRoutine = void (*)(QWidget*);

// dialogs_data() stores positions in this array and missingControlsAreSkipped() walks through it,
// so a new dialog routine has to be added here to be covered. The order is free, because positions
// are looked up and not written down.
const SkinRoutine kDialogRoutines[] = {skinProxyDialog, skinAboutBox,         skinNewAlertDialog, skinUpdatesDialog,
                                       skinLinksDialog, skinSearchHelpDialog, skinSoundDialog};

QColor rgb(QRgb value)
{
    // fromRgb ignores the alpha byte, so 0xFF5353 gives an opaque colour although its top byte is
    // zero.
    return QColor::fromRgb(value);
}

// Compares channel by channel, so one channel out of range is enough to fail. With the default
// tolerance an expected 0xC0 (192) accepts 178 to 206, which leaves room for samples taken a few
// rows into a gradient.
bool near(QColor actual, QColor expected, int tolerance = 14)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor actual, QColor expected)
{
    return QStringLiteral("%1, expected %2").arg(actual.name(), expected.name());
}

// The fill flag matters as much as the colour: a plain child widget without autoFillBackground
// does not paint its Window colour. A null widget gives false, so a failed findChild shows up as a
// test failure and not as a crash.
bool paintedIn(const QWidget* widget, const QColor& colour)
{
    return widget && widget->autoFillBackground() && widget->palette().color(QPalette::Window) == colour;
}

} // namespace

// QtTest runs the private slots as tests, except that init() runs before each test and data row,
// and a slot ending in _data supplies the rows for the test of the same name.
class TestEditionSkin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void mainWindowMenus();
    void mainWindowCaptionAndValues();
    void mainWindowTabs();
    void mainWindowStripAndBanner();
    void mainWindowColours();
    void buttonLook_data();
    void buttonLook();
    void dialogs_data();
    void dialogs();
    void missingControlsAreSkipped();
    void categoriesTabOutOfReach_data();
    void categoriesTabOutOfReach();
};

void TestEditionSkin::init()
{
    // Deliberately differs from the title expected after skinning, so mainWindowCaptionAndValues()
    // can only pass if skinMainWindow replaced it.
    programWide.productTitle = QStringLiteral("Tallyhawk");
    programWide.templateFile = QStringLiteral("_mytmpf.dat");
}

void TestEditionSkin::mainWindowMenus()
{
    SkinTestWindow window;
    skinMainWindow(&window);

    // The lists are compared whole, so an extra, missing or reordered entry fails. The parentheses
    // around each braced list are needed because the macro would otherwise split its arguments at
    // the commas.
    QCOMPARE(window.visibleEntries(), (QStringList{"Program", "Search Alerts", "Help", "Recommended Links"}));
    QCOMPARE(window.visibleEntries(QStringLiteral("Program")),
             (QStringList{"Configure Proxy", "Start with Windows", "-", "Quit"}));
    QCOMPARE(window.visibleEntries(QStringLiteral("Search Alerts")),
             (QStringList{"Add new alert", "-", "Check selected alert"}));
    QCOMPARE(window.visibleEntries(QStringLiteral("Help")),
             (QStringList{"Check for Updates", "Report a bug", "-", "Video Tutorial", "About Quorvel Alert"}));
}

void TestEditionSkin::mainWindowCaptionAndValues()
{
    SkinTestWindow window;
    skinMainWindow(&window);

    QCOMPARE(window.windowTitle(), QStringLiteral("Quorvel Alert v") + kProgramVersion);
    QCOMPARE(programWide.productTitle, QStringLiteral("Quorvel Alert"));
    QCOMPARE(programWide.templateFile, QStringLiteral("_mytmpf.dat")); // the look leaves the template alone
}

void TestEditionSkin::mainWindowTabs()
{
    SkinTestWindow window;
    auto* settings = window.findChild<QTabWidget*>(QStringLiteral("pcAlertSettings"));
    // Starting on the page that is to disappear is the harder case: the skin must also leave
    // another page current.
    settings->setCurrentIndex(1); // the Categories page on view
    skinMainWindow(&window);
    // Widgets of a window that was not shown report isVisible() as false, so without this the
    // check on tsCategories would pass whatever the skin did.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.visibleTabs("pcAlertSettings"),
             (QStringList{" General Settings", " Automatic Mode ", " Misc Options"}));
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("tsCategories"))->isVisible());
    QCOMPARE(window.visibleTabs("pcResults"), (QStringList{" Table View ", " Text + Image View "}));

    // Pages of both tab sets take the edition grey.
    for (const char* name : {"tsGeneral", "tsAutomatic", "tsMisc", "tsTable", "tsPage"})
        QVERIFY2(paintedIn(window.findChild<QWidget*>(QLatin1String(name)), kEditionGrey), name);
    settings->setCurrentIndex(0);
    // Samples close to the bottom right corner of the page, now current after the index change; a
    // page 400 pixels wide is read at x = 397.
    QWidget* general = window.findChild<QWidget*>(QStringLiteral("tsGeneral"));
    const QColor shown = general->grab().toImage().pixelColor(general->width() - 3, general->height() - 3);
    QVERIFY2(near(shown, kEditionGrey, 2), qPrintable(describe(shown, kEditionGrey)));
}

void TestEditionSkin::mainWindowStripAndBanner()
{
    SkinTestWindow window;
    skinMainWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QWidget* strip = window.findChild<QWidget*>(QStringLiteral("pnlButtons"));
    const QWidget* list = window.findChild<QWidget*>(QStringLiteral("lvAlerts"));
    QCOMPARE(strip->height(), 36);
    // QRect::bottom() is top + height - 1, so a strip at y = 0 with height 36 ends at 35 and a
    // list starting at 36 passes. Both positions are relative to the parent widget, so the
    // comparison needs the two to share one.
    QVERIFY2(strip->geometry().bottom() < list->geometry().top(), "strip is above the list");

    const auto* base = window.findChild<QLabel*>(QStringLiteral("imgBanner"));
    const auto* edition = window.findChild<QLabel*>(QStringLiteral("imgEditionBanner"));
    QVERIFY(!base->isVisible());
    QVERIFY(edition->isVisible());
    // The widths, 281 against 284, tell the edition banner from the base one. A picture that fails
    // to load has size 0 x 0, so these comparisons also prove that both were found.
    QCOMPARE(edition->pixmap().size(), QSize(281, 49));
    QCOMPARE(QPixmap(kBaseBannerPicture).size(), QSize(284, 49));
    QVERIFY(!QPixmap(kProgramIconPicture).isNull());
}

void TestEditionSkin::mainWindowColours()
{
    SkinTestWindow window;
    skinMainWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.palette().color(QPalette::Window), kEditionGrey);
    for (const char* name : {"pnlTop", "pnlAlertList", "pnlEditor", "pnlButtons", "pnlResults", "pnlResultsHeader"})
        QVERIFY2(paintedIn(window.findChild<QWidget*>(QLatin1String(name)), kEditionGrey), name);

    // What the screen shows, not only what the palette says.
    QWidget* header = window.findChild<QWidget*>(QStringLiteral("pnlResultsHeader"));
    const QColor shown = header->grab().toImage().pixelColor(header->rect().center());
    QVERIFY2(near(shown, kEditionGrey, 2), qPrintable(describe(shown, kEditionGrey)));

    for (const char* name : {"edName", "edKeywords", "edMinPrice", "edMaxPrice"})
        QCOMPARE(window.findChild<QLineEdit*>(QLatin1String(name))->palette().color(QPalette::Base), kFieldColour);
    // Both roles are checked because it depends on the style and on whether the box is editable
    // which of them colours the field.
    for (const char* name : {"cbSearchType", "cbCountry", "cbStartedWithin", "cbTimer"}) {
        const auto* list = window.findChild<QComboBox*>(QLatin1String(name));
        QCOMPARE(list->palette().color(QPalette::Button), kFieldColour);
        QCOMPARE(list->palette().color(QPalette::Base), kFieldColour);
    }
    for (const char* name : {"agbDeleteAlert", "agbAddAlert", "agbCheckSelected", "agbSaveC"})
        QCOMPARE(window.findChild<QPushButton*>(QLatin1String(name))->styleSheet(), editionButtonStyleSheet());
}

// Each row describes a button face made of two vertical gradients, topFrom to topTo in the upper
// half and lowFrom to lowTo in the lower, inside a border. The state name selects the branch in
// buttonLook() that brings the button into that state.
void TestEditionSkin::buttonLook_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("topFrom");
    QTest::addColumn<QColor>("topTo");
    QTest::addColumn<QColor>("lowFrom");
    QTest::addColumn<QColor>("lowTo");
    QTest::addColumn<QColor>("border");

    QTest::newRow("normal") << "normal" << rgb(0xC0C0C0) << rgb(0xF7F7F7) << rgb(0xC0C0C0) << rgb(0xF7F7F7)
                            << rgb(0x000000);
    QTest::newRow("hot") << "hot" << rgb(0xFF5353) << rgb(0xFFB7B7) << rgb(0xFF5353) << rgb(0xFFB7B7) << rgb(0x0000FF);
    QTest::newRow("down") << "down" << rgb(0xCAD8F5) << rgb(0xA0BDF9) << rgb(0x9CB4F5) << rgb(0xCAD8F5)
                          << rgb(0x000080);
    QTest::newRow("checked") << "checked" << rgb(0xCAD8F5) << rgb(0xA0BDF9) << rgb(0x9CB4F5) << rgb(0xDCDFFF)
                             << rgb(0x0000FF);
    QTest::newRow("disabled") << "disabled" << rgb(0xF2F2F2) << rgb(0xF2F2F2) << rgb(0xB6B6B6) << rgb(0xF2F2F2)
                              << rgb(0x808080);
}

void TestEditionSkin::buttonLook()
{
    QFETCH(QString, state);
    QFETCH(QColor, topFrom);
    QFETCH(QColor, topTo);
    QFETCH(QColor, lowFrom);
    QFETCH(QColor, lowTo);
    QFETCH(QColor, border);

    // The button gets a fixed size and no text, so nothing is drawn over the middle column that is
    // sampled below.
    QWidget holder;
    QPushButton button(&holder);
    button.setGeometry(0, 0, 120, 60);
    applyEditionButtonLook(&button);
    holder.resize(200, 100);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    if (state == QLatin1String("hot")) {
        QTest::mouseMove(&button, button.rect().center());
        // The enter event may arrive only after the event loop has run, so this retries until the
        // button knows the mouse is over it.
        QTRY_VERIFY(button.underMouse());
    } else if (state == QLatin1String("down"))
        button.setDown(true);
    else if (state == QLatin1String("checked")) {
        // setChecked() does nothing on a button that is not checkable, so the order of these two
        // calls matters.
        button.setCheckable(true);
        button.setChecked(true);
    } else if (state == QLatin1String("disabled"))
        button.setEnabled(false);

    const QImage image = button.grab().toImage();
    const int x = image.width() / 2;
    const int h = image.height();
    // For an image 60 pixels high the rows are 0, 2, 28, 32 and 57, keeping clear of the border
    // and of the seam between the halves. In the normal state a half climbs from 192 to 247 over
    // about 30 rows, near 2 levels a row, so a sample two rows in is off by about 4 and well
    // within the tolerance.
    const struct
    {
        int y;
        QColor expected;
        const char* where;
    } samples[] = {
        {0, border, "border"},
        {2, topFrom, "top of the upper half"},
        {h / 2 - 2, topTo, "bottom of the upper half"},
        {h / 2 + 2, lowFrom, "top of the lower half"},
        {h - 3, lowTo, "bottom of the lower half"},
    };
    for (const auto& sample : samples) {
        const QColor actual = image.pixelColor(x, sample.y);
        QVERIFY2(near(actual, sample.expected), qPrintable(QStringLiteral("%1: %2").arg(
                                                    QLatin1String(sample.where), describe(actual, sample.expected))));
    }
}

void TestEditionSkin::dialogs_data()
{
    QTest::addColumn<int>("routine"); // index into kDialogRoutines
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("panels");
    QTest::addColumn<QStringList>("labels"); // name=expected text

    // Turns the routine into its position in kDialogRoutines, for example 1 for skinAboutBox. The
    // routine must be listed there: find() would otherwise give 7, one past the last valid
    // position.
    auto row = [](const char* name, SkinRoutine routine, QStringList buttons, QStringList panels, QStringList labels) {
        const int index = int(std::find(std::begin(kDialogRoutines), std::end(kDialogRoutines), routine)
                              - std::begin(kDialogRoutines));
        QTest::newRow(name) << index << buttons << panels << labels;
    };
    row("proxy", skinProxyDialog, {"agbClose"}, {"pnlProxy"}, {});
    // The text expected for lbLink contains the host and port that dialogs() puts into
    // QUORVEL_EDITION_HOST, so the two must be changed together.
    row("about", skinAboutBox, {"agbOK"}, {},
        {"lbProductName=Quorvel Alert", "lbRights=" + kEditionRights,
         "lbSupport=For support contact " + kEditionSupportMail, "lbLink=http://127.0.0.1:8765/"});
    row("new alert", skinNewAlertDialog, {"agbOK"}, {}, {});
    row("updates", skinUpdatesDialog, {"agbCheckNow", "agbDownload", "agbClose"}, {"sbStatus"}, {});
    row("links", skinLinksDialog, {}, {}, {"lbHeading=Quorvel Alert Recommended links"});
    row("search help", skinSearchHelpDialog, {"agbClose"}, {}, {});
    row("sound", skinSoundDialog, {"agbPreview", "agbClose"}, {}, {});
}

void TestEditionSkin::dialogs()
{
    QFETCH(int, routine);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, panels);
    QFETCH(QStringList, labels);

    // Has to be set before the routine runs, and stays set for the rest of the process.
    qputenv("QUORVEL_EDITION_HOST", "127.0.0.1:8765");
    QDialog dialog;
    auto* bystander = new QPushButton(QStringLiteral("Other"), &dialog);
    for (const QString& name : buttons)
        (new QPushButton(&dialog))->setObjectName(name);
    for (const QString& name : panels) {
        // findChild matches the type as well as the name, so a lookup for a QStatusBar would not
        // find a plain QWidget called sbStatus.
        QWidget* panel = name == QLatin1String("sbStatus") ? new QStatusBar(&dialog) : new QWidget(&dialog);
        panel->setObjectName(name);
    }
    for (const QString& label : labels)
        (new QLabel(QStringLiteral("design text"), &dialog))->setObjectName(label.section('=', 0, 0));

    kDialogRoutines[routine](&dialog);

    QVERIFY(paintedIn(&dialog, kEditionGrey));
    for (const QString& name : panels)
        QVERIFY2(paintedIn(dialog.findChild<QWidget*>(name), kEditionGrey), qPrintable(name));
    for (const QString& name : buttons)
        QCOMPARE(dialog.findChild<QPushButton*>(name)->styleSheet(), editionButtonStyleSheet());
    QVERIFY2(bystander->styleSheet().isEmpty(), "only the named buttons change");
    // The first '=' separates the name from the text, and section('=', 1) keeps everything after
    // it, including further '=' signs. As the labels began as "design text", a match shows that
    // the routine wrote them.
    for (const QString& label : labels)
        QCOMPARE(dialog.findChild<QLabel*>(label.section('=', 0, 0))->text(), label.section('=', 1));
}

void TestEditionSkin::missingControlsAreSkipped()
{
    QMainWindow bare;
    skinMainWindow(&bare);
    QCOMPARE(bare.windowTitle(), QStringLiteral("Quorvel Alert v") + kProgramVersion);
    // menuWidget() only reports what is there, whereas QMainWindow::menuBar() would create a menu
    // bar and spoil the check.
    QVERIFY2(!bare.menuWidget(), "no menu bar is made where there was none");

    for (SkinRoutine routine : kDialogRoutines) {
        QDialog empty;
        routine(&empty);
        QVERIFY(paintedIn(&empty, kEditionGrey));
        // Nothing is compared for a null dialog; returning without a crash is the whole test, as
        // with skinMainWindow(nullptr) below.
        routine(nullptr);
    }
    skinMainWindow(nullptr);
}

// A wheel delta of 120 is one notch, positive for up, which goes to the previous tab. Shift+Tab is
// given as Key_Backtab because that is how Qt reports it. Rows with moves set to false still check
// that Categories stays hidden, but do not ask for a tab change.
void TestEditionSkin::categoriesTabOutOfReach_data()
{
    QTest::addColumn<int>("key"); // 0: a wheel step
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("wheelDelta");
    QTest::addColumn<bool>("moves"); // whether the tab set answers this input at all
    QTest::newRow("wheel down") << 0 << 0 << -120 << true;
    QTest::newRow("wheel up") << 0 << 0 << 120 << true;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 0 << true;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0
                                    << true;
    QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 0 << false;
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 0 << false;
}

// The edition offers no categories: going through the alert settings tabs by
// wheel or keyboard, round and round, never shows the Categories page.
void TestEditionSkin::categoriesTabOutOfReach()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, wheelDelta);
    QFETCH(bool, moves);
    SkinTestWindow window;
    skinMainWindow(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* settings = window.findChild<QTabWidget*>(QStringLiteral("pcAlertSettings"));
    const QWidget* categories = window.findChild<QWidget*>(QStringLiteral("tsCategories"));
    QVERIFY(settings && categories);
    // From the end the moves start away from.
    const bool backwards = wheelDelta > 0 || key == Qt::Key_Backtab || key == Qt::Key_PageUp;
    settings->setCurrentIndex(backwards ? settings->count() - 1 : 0);

    QSet<QString> shown{settings->tabText(settings->currentIndex())};
    // Eight steps pass over three tabs more than twice if the input wraps round, and reach the far
    // end if it stops there. The starting tab is already in the set, so either way all three
    // titles are collected.
    for (int step = 0; step < 8; ++step) {
        if (key == 0) {
            // The event goes to the tab bar, aimed at the current tab, whose position is worked
            // out afresh at each step. sendEvent() returns after delivery, so the checks below see
            // the new tab.
            QTabBar* bar = settings->tabBar();
            const QPointF at = bar->tabRect(bar->currentIndex()).center();
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, wheelDelta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        } else {
            // A key the page does not use passes up to its parents, which is how it reaches the
            // tab set.
            QTest::keyClick(settings->currentWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        QVERIFY2(settings->currentWidget() != categories, qPrintable(QString::number(step)));
        QVERIFY(!categories->isVisible());
        shown << settings->tabText(settings->currentIndex());
    }
    // The input does go from tab to tab.
    if (moves)
        QCOMPARE(shown.size(), 3);
}

QUORVEL_TEST_GUI_MAIN(TestEditionSkin)
#include "tst_edition_skin.moc"
