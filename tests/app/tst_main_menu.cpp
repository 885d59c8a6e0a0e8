/*
 * Builds the main menu on a bare menu bar, without a main window, and compares captions, order,
 * object names and access keys with fixed tables. The menu is built once in initTestCase and the
 * tests just read it, so they do not depend on one another. Entries are reached in two ways, by
 * object name through the bar and by the pointers in m_menu, and entriesByName checks that both
 * lead to the same action.
 */
#include "TempHome.h"
#include "app/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace quorvel;

namespace {

// A caption as the user reads it: without the access key's marker.
QString shownCaption(const QAction* action)
{
    // text() returns a copy, so the action keeps its marker. A caption "&Quit" comes back as
    // "Quit".
    return action->text().remove(QLatin1Char('&'));
}

// Captions in order; "-" for a separator.
QStringList captionsOf(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : shownCaption(action));
    return captions;
}

} // namespace

class TestMainMenu : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the data functions. entriesByName_data depends on that, as it
    // copies the pointers out of m_menu into its rows.
    void initTestCase() { m_menu = buildMainMenu(&m_bar); }

    void barInOrder()
    {
        // A menu in the bar is listed through the action that opens it, so menus and plain entries
        // can be compared in one list.
        QCOMPARE(captionsOf(m_bar.actions()),
                 (QStringList{QStringLiteral("Program"), QStringLiteral("Search Alerts"), QStringLiteral("Help"),
                              QStringLiteral("Share Tallyhawk"), QStringLiteral("Donate"),
                              QStringLiteral("Recommended Links")}));
    }

    void menusInOrder_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("captions");
        // The captions end in the single character U+2026 where an ellipsis is shown; three full
        // stops would not match.
        QTest::newRow("Program") << QStringLiteral("mnuProgram")
                                 << QStringList{QStringLiteral("Fetch Categories"),
                                                QStringLiteral("Configure Proxy"),
                                                QStringLiteral("Start with Windows"),
                                                QStringLiteral("Notifications\u2026"),
                                                QStringLiteral("Recent notices"),
                                                QStringLiteral("Watched auctions"),
                                                QStringLiteral("-"),
                                                QStringLiteral("Quit")};
        QTest::newRow("Search Alerts")
            << QStringLiteral("mnuSearchAlerts")
            << QStringList{QStringLiteral("Add new alert"),        QStringLiteral("Save changes"),
                           QStringLiteral("Delete Alert"),         QStringLiteral("-"),
                           QStringLiteral("Check selected alert"), QStringLiteral("-"),
                           QStringLiteral("Export results\u2026"), QStringLiteral("Export alerts\u2026"),
                           QStringLiteral("Import alerts\u2026")};
        QTest::newRow("Help") << QStringLiteral("mnuHelp")
                              << QStringList{QStringLiteral("Check for Updates"), QStringLiteral("Report a bug"),
                                             QStringLiteral("-"), QStringLiteral("Video Tutorial"),
                                             QStringLiteral("About Tallyhawk")};
    }

    void menusInOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, captions);
        // The search covers all descendants of the bar. The check below it stops the test before a
        // null pointer is used.
        const auto* found = m_bar.findChild<QMenu*>(menu);
        QVERIFY(found);
        QCOMPARE(captionsOf(found->actions()), captions);
    }

    // The names the skin and the commands' owners look entries up by.
    void entriesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QAction*>("member");
        // The caption goes through fromUtf8 because the ellipsis takes three bytes in UTF-8, which
        // fromLatin1 would turn into three characters.
        const auto row = [](const char* name, const char* caption, QAction* member) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << member;
        };
        row("actFetchCategories", "Fetch Categories", m_menu.fetchCategories);
        row("actConfigureProxy", "Configure Proxy", m_menu.configureProxy);
        row("actStartWithWindows", "Start with Windows", m_menu.startWithWindows);
        row("actNotifications", "Notifications\u2026", m_menu.notifications);
        row("actRecentNotices", "Recent notices", m_menu.recentNotices);
        row("actWatchedAuctions", "Watched auctions", m_menu.watchedAuctions);
        row("actQuit", "Quit", m_menu.quit);
        row("actAddNewAlert", "Add new alert", m_menu.addNewAlert);
        row("actCheckSelectedAlert", "Check selected alert", m_menu.checkSelectedAlert);
        row("actSaveChanges", "Save changes", m_menu.saveChanges);
        row("actDeleteAlert", "Delete Alert", m_menu.deleteAlert);
        row("actCheckForUpdates", "Check for Updates", m_menu.checkForUpdates);
        row("actReportBug", "Report a bug", m_menu.reportBug);
        row("actVideoTutorial", "Video Tutorial", m_menu.videoTutorial);
        row("actAboutTallyhawk", "About Tallyhawk", m_menu.aboutProgram);
        row("actShareTallyhawk", "Share Tallyhawk", m_menu.shareProgram);
        row("actDonate", "Donate", m_menu.donate);
        row("actRecommendedLinks", "Recommended Links", m_menu.recommendedLinks);
    }

    void entriesByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QAction*, member);
        // Asks for all matches, since findChild would return the first one and hide a second
        // action with the same name.
        const QList<QAction*> found = m_bar.findChildren<QAction*>(name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first(), member);
        QCOMPARE(shownCaption(member), caption);
        QVERIFY(member->isVisible());
        // Checks both directions at once: the autostart entry must be checkable, and every other
        // entry in the table must not be.
        QCOMPARE(member->isCheckable(), name == QLatin1String("actStartWithWindows"));
    }

    // Every entry of the bar and of each menu has one access key of its own
    // within its menu, so Alt and a letter (or the letter in an open menu)
    // reaches exactly one entry.
    void accessKeysAreUniqueInEachMenu_data()
    {
        QTest::addColumn<QString>("menu"); // empty: the bar
        QTest::newRow("bar") << QString();
        for (const char* name : {"mnuProgram", "mnuSearchAlerts", "mnuHelp"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void accessKeysAreUniqueInEachMenu()
    {
        QFETCH(QString, menu);
        // QMenuBar and QMenu pointers have no common type for the conditional operator, so one
        // side is cast to QWidget and the other converts to it.
        const QWidget* holder = menu.isEmpty() ? static_cast<QWidget*>(&m_bar) : m_bar.findChild<QMenu*>(menu);
        QVERIFY(holder);
        QSet<QKeySequence> keys;
        for (const QAction* action : holder->actions()) {
            // Separators have no caption and so need no access key.
            if (action->isSeparator())
                continue;
            // Gives the shortcut for the marked letter, for instance Alt+Q for "&Quit". The letter
            // is taken in upper case, so "&s" and "&S" count as the same key.
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            QVERIFY2(!key.isEmpty(), qPrintable(shownCaption(action)));
            // mnemonic stops at the first marked letter, so a second marker would go unnoticed
            // without this count.
            QVERIFY2(action->text().count(QLatin1Char('&')) == 1, qPrintable(action->text()));
            // The set starts empty for each row, so two menus may use the same letter.
            QVERIFY2(!keys.contains(key), qPrintable(shownCaption(action)));
            keys << key;
        }
    }

private:
    // The actions are descendants of the bar and go with it, so the pointers in m_menu are good
    // for as long as m_bar lives.
    QMenuBar m_bar;
    MainMenu m_menu;
};

// The bar is a widget and a member of the test class, so the application object has to exist
// before the test object is made.
QUORVEL_TEST_GUI_MAIN(TestMainMenu)
#include "tst_main_menu.moc"
