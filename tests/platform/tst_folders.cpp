#include "TempHome.h"

#include "platform/Folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestFolders : public QObject
{
    Q_OBJECT

private slots:
    void dataFolder_data();
    void dataFolder();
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
    const QString location = appDataExists ? appData.path()
                                           : appData.path() + QStringLiteral("/not-there");
    const QString folder = DataFolderFor(appDataGiven ? location : QString(), working.path() + workingSuffix);
    const QString expected = expectAppData
                                 ? QDir(appData.path()).absolutePath() + QStringLiteral("/Quorvel/QuorvelAlert/")
                                 : QDir(working.path()).absolutePath() + QLatin1Char('/');
    QCOMPARE(folder, expected);
}

QUORVEL_TEST_MAIN(TestFolders)
#include "tst_folders.moc"
