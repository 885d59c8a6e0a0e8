/*
 * Checks how the program is entered to start with the user's session: the command line, its
 * escaped form for a desktop entry, and switching the entry on and off. The text cases are tables
 * of a program path and the exact result. The other tests change the real entry, so they depend on
 * cleanup() to leave none behind for the next test.
 */
#include "TempHome.h"
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace quorvel;

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, also after a failed one.
    // toggling() needs it, as it begins by expecting no entry.
    void cleanup();

    void commandLine_data();
    void commandLine();
    void desktopExec_data();
    void desktopExec();
    void toggling();
    void entryForAnotherPathCountsAndIsRemoved();
};

void TestAutostart::cleanup()
{
    autostart::disable();
}

void TestAutostart::commandLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    // The path is quoted even without blanks in it, and two blanks stand before the option. The
    // comparison is exact, so both count.
    QTest::newRow("plain") << "/opt/quorvel/quorvel-alert"
                           << "\"/opt/quorvel/quorvel-alert\"  -minimize";
    QTest::newRow("blanks") << "/home/a user/My Apps/quorvel alert"
                            << "\"/home/a user/My Apps/quorvel alert\"  -minimize";
}

void TestAutostart::commandLine()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    // The table is written with forward slashes; this turns them into backslashes on Windows and
    // changes nothing elsewhere.
    QCOMPARE(autostart::commandLineFor(program), QDir::toNativeSeparators(expected));
}

void TestAutostart::desktopExec_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks") << "/home/a user/quorvel alert"
                            << "\"/home/a user/quorvel alert\"  -minimize";
    QTest::newRow("dollar and percent") << "/opt/$HOME/100%/q"
                                        << "\"/opt/\\\\$HOME/100%%/q\"  -minimize";
    QTest::newRow("quote and backquote") << "/opt/a\"b`c"
                                         << "\"/opt/a\\\\\"b\\\\`c\"  -minimize";
    QTest::newRow("backslash") << "/opt/a\\b"
                               << "\"/opt/a\\\\\\\\b\"  -minimize";
}

void TestAutostart::desktopExec()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(autostart::desktopExecFor(program), expected);
}

void TestAutostart::toggling()
{
    const QString program = QStringLiteral("/home/a user/quorvel alert");
    QVERIFY(!autostart::isEnabled());
    QVERIFY(autostart::enable(program));
    QVERIFY(autostart::isEnabled());
#ifndef Q_OS_WIN
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QCOMPARE(QFileInfo(autostart::entryPath()).absolutePath(), config + QStringLiteral("/autostart"));
    QFile entry(autostart::entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Exec=\"/home/a user/quorvel alert\"  -minimize")));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
#endif
    // Enabling again replaces the entry.
    QVERIFY(autostart::enable(QStringLiteral("/opt/other")));
    QVERIFY(autostart::isEnabled());
    autostart::disable();
    QVERIFY(!autostart::isEnabled());
    // Disabling with no entry present must do no harm; cleanup() relies on this after tests that
    // made none.
    autostart::disable();
    QVERIFY(!autostart::isEnabled());
}

void TestAutostart::entryForAnotherPathCountsAndIsRemoved()
{
#ifdef Q_OS_WIN
    QSKIP("The entry is a registry value on Windows");
#else
    // Opening a QFile for writing does not make its parent folder, and no earlier call here has
    // made it.
    QVERIFY(QDir().mkpath(QFileInfo(autostart::entryPath()).absolutePath()));
    QFile entry(autostart::entryPath());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nExec=\"/somewhere/else\"  -minimize\n");
    // Closing writes out the buffered text, so isEnabled() finds the complete entry on disk.
    entry.close();
    // The entry names a program that this test never passed to enable(), and it still counts as
    // enabled.
    QVERIFY(autostart::isEnabled());
    autostart::disable();
    QVERIFY(!QFileInfo::exists(autostart::entryPath()));
#endif
}

QUORVEL_TEST_MAIN(TestAutostart)
#include "tst_autostart.moc"
