#include "TempHome.h"
#include "TemplateDatabase.h"

#include "alerts/AlertsTransfer.h"
#include "storage/Sql.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using quorvel::test::AlertFields;
using quorvel::test::InsertAlert;
using quorvel::test::TemplateDatabase;

namespace {

// Every stored alert as one text per alert (all columns but the id), in
// name order: what "the database untouched" compares.
QStringList storedAlerts()
{
    QStringList rows;
    for (const AlertRecord& a : LoadAllAlerts()) {
        rows << QStringList{a.name, a.keywords, QString::number(a.searchtype), QString::number(a.startedwithin),
                            a.category, QString::number(a.usecategory), QString::number(a.Eautomatic),
                            QString::number(a.automatic), QString::number(a.searchdesc),
                            QString::number(a.misspellings), QString::number(a.listedpaypal), a.minPrice,
                            a.maxPrice, a.country, QString::number(a.audio)}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

QByteArray fileOf(const QJsonArray& alerts)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("alerts"), alerts}}).toJson();
}

QJsonObject named(const QString& name)
{
    return QJsonObject{{QStringLiteral("name"), name}};
}

QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

} // namespace

class TestAlertsTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportedFileImportsIntoAnotherDatabase();
    void importAddsNewNamesAndReportsSkipped();
    void refusedFile_data();
    void refusedFile();
    void hugeFileRefusedUnread();
    void unreadableFileRefused();
    void databaseRefusalUndoesTheWholeImport();
    void exportToUnwritableFolderSaysSo();

private:
    std::unique_ptr<TemplateDatabase> m_db;
    QTemporaryDir m_files;
};

void TestAlertsTransfer::init()
{
    m_db = std::make_unique<TemplateDatabase>();
    QVERIFY(m_db->isOpen());
}

void TestAlertsTransfer::cleanup()
{
    m_db.reset();
}

void TestAlertsTransfer::exportedFileImportsIntoAnotherDatabase()
{
    AlertFields full;
    full.name = QStringLiteral("Caf\u00e9 \"lots\", 12\u20ac");
    full.keywords = QStringLiteral("\"brass lamp\" -broken");
    full.searchtype = 1;
    full.startedwithin = qint32(4);
    full.category = QStringLiteral("11700");
    full.usecategory = true;
    full.eautomatic = true;
    full.automatic = 3;
    full.searchdesc = true;
    full.misspellings = true;
    full.listedpaypal = true;
    full.minPrice = QStringLiteral("1.50");
    full.maxPrice = QStringLiteral("99");
    full.country = QStringLiteral("United Kingdom");
    full.audio = true;
    QVERIFY(InsertAlert(full) > 0);
    QVERIFY(InsertAlert(QStringLiteral("bare")) > 0);
    const QStringList before = storedAlerts();

    const QString path = m_files.filePath(QStringLiteral("alerts.json"));
    QString error;
    QVERIFY2(ExportAlertsToFile(path, &error), qPrintable(error));

    m_db.reset();  // closes the database before the fresh, empty one opens
    m_db = std::make_unique<TemplateDatabase>();
    QVERIFY(storedAlerts().isEmpty());
    const ImportOutcome outcome = ImportAlertsFromFile(path);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.added.size(), size_t(2));
    QVERIFY(outcome.skipped.isEmpty());
    QCOMPARE(storedAlerts(), before);
    for (const AlertRecord& added : outcome.added)
        QCOMPARE(LoadAlert(added.id)->name, added.name);
}

void TestAlertsTransfer::importAddsNewNamesAndReportsSkipped()
{
    InsertAlert(QStringLiteral("Lamps"));
    const QByteArray json = fileOf({named(QStringLiteral("LAMPS")), named(QStringLiteral("clocks")),
                                    named(QStringLiteral("Clocks")), named(QStringLiteral("  vases "))});
    std::optional<std::vector<AlertRecord>> alerts;
    QString error;
    alerts = AlertsFromJson(json, &error);
    QVERIFY2(alerts, qPrintable(error));

    const ImportOutcome outcome = ImportAlerts(*alerts);
    QVERIFY(outcome.error.isEmpty());
    QCOMPARE(outcome.skipped, (QStringList{QStringLiteral("LAMPS"), QStringLiteral("Clocks")}));
    QCOMPARE(outcome.added.size(), size_t(2));
    QCOMPARE(outcome.added[0].name, QStringLiteral("clocks"));
    QCOMPARE(outcome.added[1].name, QStringLiteral("vases"));  // trimmed, as add does
    QCOMPARE(LoadAllAlerts().size(), size_t(3));
}

// Each file is refused with a message naming the problem; nothing changes.
void TestAlertsTransfer::refusedFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");
    const QJsonObject good = named(QStringLiteral("good one"));
    const auto one = [&](const QJsonObject& bad) { return fileOf({good, bad}); };
    QTest::newRow("not JSON") << QByteArray("alerts: lamps") << "not valid JSON";
    QTest::newRow("cut short") << fileOf({good}).chopped(3) << "not valid JSON";
    QTest::newRow("a list, not an object") << QByteArray("[{\"name\": \"x\"}]") << "\"alerts\"";
    QTest::newRow("no alerts list") << QByteArray("{\"alert\": []}") << "\"alerts\"";
    QTest::newRow("other format") << QByteArray("{\"format\": \"other\", \"alerts\": []}") << "\"alerts\"";
    QTest::newRow("alert not an object") << fileOf({good, 5}) << "Alert 2";
    QTest::newRow("no name") << one(QJsonObject{{QStringLiteral("keywords"), QStringLiteral("x")}}) << "no \"name\"";
    QTest::newRow("name a number") << one(QJsonObject{{QStringLiteral("name"), 7}}) << "\"name\" is not text";
    QTest::newRow("blank name") << one(named(QStringLiteral("   "))) << "\"name\" must have 1 to 100";
    QTest::newRow("name too long") << one(named(QString(101, QLatin1Char('n')))) << "\"name\" must have 1 to 100";
    QTest::newRow("keywords a list") << one(with(named(QStringLiteral("x")), QStringLiteral("keywords"), QJsonArray{}))
                                     << "\"keywords\" is not text";
    QTest::newRow("keywords too long")
        << one(with(named(QStringLiteral("x")), QStringLiteral("keywords"), QString(256, QLatin1Char('k'))))
        << "\"keywords\" is longer than 255";
    QTest::newRow("price too long")
        << one(with(named(QStringLiteral("x")), QStringLiteral("minPrice"), QStringLiteral("12345678901")))
        << "\"minPrice\" is longer than 10";
    QTest::newRow("category too long")
        << one(with(named(QStringLiteral("x")), QStringLiteral("category"), QString(51, QLatin1Char('1'))))
        << "\"category\" is longer than 50";
    QTest::newRow("code as text")
        << one(with(named(QStringLiteral("x")), QStringLiteral("searchtype"), QStringLiteral("1")))
        << "\"searchtype\" is not a whole number";
    QTest::newRow("code a fraction")
        << one(with(named(QStringLiteral("x")), QStringLiteral("automatic"), 1.5)) << "\"automatic\" is not a whole";
    QTest::newRow("code beyond 32 bits")
        << one(with(named(QStringLiteral("x")), QStringLiteral("startedwithin"), 4294967296.0))
        << "\"startedwithin\" is not a whole";
    QTest::newRow("yes/no as a number")
        << one(with(named(QStringLiteral("x")), QStringLiteral("audio"), 1)) << "\"audio\" is not true or false";
}

void TestAlertsTransfer::refusedFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    InsertAlert(QStringLiteral("kept"));
    const QStringList before = storedAlerts();

    const QString path = m_files.filePath(QStringLiteral("refused.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();

    const ImportOutcome outcome = ImportAlertsFromFile(path);
    QVERIFY2(outcome.error.contains(problem), qPrintable(outcome.error));
    QVERIFY(outcome.added.empty());
    QCOMPARE(storedAlerts(), before);
}

void TestAlertsTransfer::hugeFileRefusedUnread()
{
    const QString path = m_files.filePath(QStringLiteral("huge.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Valid JSON, only too large: blanks after a small list of alerts.
    QByteArray json = fileOf({named(QStringLiteral("x"))});
    json += QByteArray(kMaxAlertsFileBytes, ' ');
    file.write(json);
    file.close();

    const ImportOutcome outcome = ImportAlertsFromFile(path);
    QVERIFY2(outcome.error.contains(QStringLiteral("too large")), qPrintable(outcome.error));
    QVERIFY(storedAlerts().isEmpty());
}

void TestAlertsTransfer::unreadableFileRefused()
{
    const ImportOutcome outcome = ImportAlertsFromFile(m_files.filePath(QStringLiteral("missing.json")));
    QVERIFY2(outcome.error.startsWith(QStringLiteral("Cannot read")), qPrintable(outcome.error));
}

void TestAlertsTransfer::databaseRefusalUndoesTheWholeImport()
{
    InsertAlert(QStringLiteral("kept"));
    const QStringList before = storedAlerts();
    // A database that refuses one name: the alerts before it must not stay.
    SqlQuery query;
    QVERIFY(SqlExec(query, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON alerts "
                                          "WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); END")));
    QString error;
    const auto alerts = AlertsFromJson(
        fileOf({named(QStringLiteral("first")), named(QStringLiteral("refused")), named(QStringLiteral("last"))}),
        &error);
    QVERIFY(alerts);

    const ImportOutcome outcome = ImportAlerts(*alerts);
    QVERIFY2(outcome.error.contains(QStringLiteral("\"refused\"")), qPrintable(outcome.error));
    QVERIFY(outcome.added.empty());
    QCOMPARE(storedAlerts(), before);
}

void TestAlertsTransfer::exportToUnwritableFolderSaysSo()
{
    InsertAlert(QStringLiteral("lamps"));
    const QString missingFolder = m_files.filePath(QStringLiteral("no such folder/alerts.json"));
    QString error;
    QVERIFY(!ExportAlertsToFile(missingFolder, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write \"") + missingFolder), qPrintable(error));
    QVERIFY(!QFile::exists(missingFolder));
}

QUORVEL_TEST_MAIN(TestAlertsTransfer)
#include "tst_alertstransfer.moc"
