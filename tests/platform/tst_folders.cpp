/*
 * Checks how the program picks its folders: one for the user's data and one for the files that
 * come with it. The rules are tried on temporary trees through functions that take the paths as
 * arguments. One test goes through defaultDataFolder() instead and has to point the environment at
 * its own folder for that call. The results are compared as whole strings, so the closing slash is
 * part of what is checked.
 */
#include "TempHome.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestFolders : public QObject
{
    Q_OBJECT

private slots:
    void dataFolder_data();
    void dataFolder();
    void missingDataLocationIsMade();
    void programDataFolder_data();
    void programDataFolder();
};

void TestFolders::dataFolder_data()
{
    QTest::addColumn<bool>("appDataExists");
    QTest::addColumn<bool>("appDataGiven");
    QTest::addColumn<QString>("workingSuffix");
    QTest::addColumn<bool>("expectAppData");
    QTest::newRow("application data folder") << true << true << "" << true;
    QTest::newRow("folder missing") << false << true << "" << false;
    QTest::newRow("no folder named") << false << false << "" << false;
    // The working directory comes with its own slash here, and the result must still end in just
    // one.
    QTest::newRow("working directory with delimiter") << false << false << "/" << false;
}

void TestFolders::dataFolder()
{
    QFETCH(bool, appDataExists);
    QFETCH(bool, appDataGiven);
    QFETCH(QString, workingSuffix);
    QFETCH(bool, expectAppData);

    QTemporaryDir appData;
    QTemporaryDir working;
    // The missing location is a name inside the temporary folder that is not created, so the path
    // is given but leads nowhere. The working directory must then be used.
    const QString location = appDataExists ? appData.path() : appData.path() + QStringLiteral("/not-there");
    const QString folder = dataFolderFor(appDataGiven ? location : QString(), working.path() + workingSuffix);
    const QString expected = expectAppData
                                 ? QDir(appData.path()).absolutePath() + QStringLiteral("/Quorvel/QuorvelAlert/")
                                 : QDir(working.path()).absolutePath() + QLatin1Char('/');
    QCOMPARE(folder, expected);
}

// A fresh account without ~/.local/share: the folder is made, owner-only,
// and the data goes there, not into the working directory.
void TestFolders::missingDataLocationIsMade()
{
    QTemporaryDir home;
    // Neither .local nor share exists in the new folder, so both levels have to be made.
    const QString location = home.path() + QStringLiteral("/.local/share");
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", location.toLocal8Bit());
    const QString folder = defaultDataFolder();
    // Put back before the checks, because a failing check returns at once and would leave later
    // tests with this folder.
    qputenv("XDG_DATA_HOME", before);

    QCOMPARE(folder, location + QStringLiteral("/Quorvel/QuorvelAlert/"));
    QVERIFY(QFileInfo(location).isDir());
    QCOMPARE(QFile::permissions(location)
                 & (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::ExeOther | QFileDevice::WriteOther
                    | QFileDevice::WriteGroup),
             QFileDevice::Permissions());
    // An existing location is left as it is.
    QVERIFY(QFile::setPermissions(location, QFile::permissions(location) | QFileDevice::ReadGroup));
    QCOMPARE(ensureDataLocation(location), location);
    QVERIFY(QFile::permissions(location) & QFileDevice::ReadGroup);
}

// A tree laid out as an install (<root>/bin, <root>/share/quorvel-alert) or
// as a build folder (the templates beside the program).
void TestFolders::programDataFolder_data()
{
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<bool>("dataFolderExists");
    QTest::addColumn<QString>("expected"); // relative to the tree's root
    QTest::newRow("build folder") << true << false << "bin/";
    QTest::newRow("installed") << false << true << "share/quorvel-alert/";
    // When both places would do, the program's own folder is taken, so a build uses its own
    // templates even if a data folder exists.
    QTest::newRow("beside the program wins") << true << true << "bin/";
    // With nothing found the answer is still a path, the program folder, and not an empty string.
    QTest::newRow("neither: the program folder") << false << false << "bin/";
}

void TestFolders::programDataFolder()
{
    QFETCH(bool, besideProgram);
    QFETCH(bool, dataFolderExists);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QDir tree(root.path());
    // Made in every row, since it is the program folder and the probe file below can only be
    // created in an existing folder.
    QVERIFY(tree.mkpath(QStringLiteral("bin")));
    if (dataFolderExists)
        QVERIFY(tree.mkpath(QStringLiteral("share/quorvel-alert")));
    if (besideProgram) {
        // Opening for writing creates the file. It stays empty, so its presence alone must decide.
        QFile probe(tree.filePath(QStringLiteral("bin/_mytmpf.dat")));
        QVERIFY(probe.open(QIODevice::WriteOnly));
    }
    // The last argument is relative to the program folder: from <root>/bin it leads to
    // <root>/share/quorvel-alert. The expected path has no ".." in it, so the result must come
    // back resolved.
    const QString folder = programDataFolderFor(tree.filePath(QStringLiteral("bin")), QStringLiteral("_mytmpf.dat"),
                                                QStringLiteral("../share/quorvel-alert"));
    QCOMPARE(folder, QDir(root.path()).absolutePath() + QLatin1Char('/') + expected);
}

QUORVEL_TEST_MAIN(TestFolders)
#include "tst_folders.moc"
