/*
 * Checks the export of alerts to a JSON file and the import back, partly through files on disk and
 * partly through the two steps by themselves: alertsFromJson reads and checks the text,
 * importAlerts stores the result. Qt Test runs init and cleanup around every data row, so each row
 * starts with its own empty database. The storage helpers take no database argument, so they work
 * on the one m_db holds open at that moment. Tests of refusals take a storedAlerts snapshot before
 * the import and compare it afterwards, which shows that nothing was added, changed or lost.
 */
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertsTransfer.h"
#include "alerts/PriceDropOption.h"
#include "storage/SqlQuery.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::AlertFields;
using quorvel::test::insertAlert;
using quorvel::test::TemplateDatabase;

namespace {

// Every stored alert as one text per alert (all columns but the id), in
// name order: what "the database untouched" compares.
QStringList storedAlerts()
{
    // The ids stay out because an import may number the same alerts differently in another
    // database. A new alert column has to be added here too, or the comparisons will not see it.
    QStringList rows;
    for (const AlertRecord& a : loadAllAlerts()) {
        rows << QStringList{a.name,
                            a.keywords,
                            QString::number(a.searchType),
                            QString::number(a.timeWindow),
                            a.categoryId,
                            QString::number(a.useCategory),
                            QString::number(a.automaticMode),
                            QString::number(a.intervalCode),
                            QString::number(a.searchDescriptions),
                            QString::number(a.includeMisspellings),
                            QString::number(a.paypalOnly),
                            a.minPrice,
                            a.maxPrice,
                            a.site,
                            QString::number(a.playSound),
                            QString::number(a.priceDrops)}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

// The object has no "format" member, so the tests that import such a file also show that the
// member may be absent. A different format is refused, as refusedFile checks.
QByteArray fileOf(const QJsonArray& alerts)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("alerts"), alerts}}).toJson();
}

// An alert as the editor saves it at the least: a name and keywords.
QJsonObject named(const QString& name)
{
    // The keywords are a single word, so a test can set "misspellings" on this alert without
    // making it invalid.
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("keywords"), QStringLiteral("lamp")}};
}

// The object comes by value, so the caller's stays as it was. Inserting a key that is there
// already replaces its value: with(named("x"), "keywords", "brass") holds "brass" and no longer
// "lamp". Calls can be nested to set several members.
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
    // Qt Test finds these two by their names and does not count them as tests. A slot ending in
    // _data fills the rows for the slot of the same name without the ending.
    void init();
    void cleanup();

    void exportedFileImportsIntoAnotherDatabase();
    void importAddsNewNamesAndReportsSkipped();
    void namesDifferingInCaseAreOneName_data();
    void namesDifferingInCaseAreOneName();
    void valuesTheEditorShowsAreTaken_data();
    void valuesTheEditorShowsAreTaken();
    void refusedFile_data();
    void refusedFile();
    void manyAlertsFitOneFile();
    void hugeFileRefusedUnread();
    void unreadableFileRefused_data();
    void unreadableFileRefused();
    void databaseRefusalUndoesTheWholeImport();
    void exportToUnwritableFolderSaysSo();

private:
    // Held by pointer so that a test can close the database halfway and open another, as the
    // export test does.
    std::unique_ptr<TemplateDatabase> m_db;
    // Lives as long as the test object, so a file written here survives a change of database, and
    // files from earlier tests may still be present.
    QTemporaryDir m_files;
};

void TestAlertsTransfer::init()
{
    // make_unique builds the new database before the assignment drops an old one, so m_db has to
    // be null here if two are not to be open together. cleanup leaves it so.
    m_db = std::make_unique<TemplateDatabase>();
    // When this fails, Qt Test skips the test's body and goes on to the next one.
    QVERIFY(m_db->isOpen());
}

void TestAlertsTransfer::cleanup()
{
    // Runs after a failed check too, since QVERIFY and QCOMPARE merely return from the test
    // function.
    m_db.reset();
}

// The round trip: export from one database, import into an empty one, then compare the rows in
// full.
void TestAlertsTransfer::exportedFileImportsIntoAnotherDatabase()
{
    // Together with the price drops set below, this fills every field that storedAlerts prints, so
    // a field lost on the way shows as a difference.
    AlertFields full;
    // Quotes need escaping in JSON, and the letters beyond ASCII must survive being written to the
    // file and read again.
    full.name = QStringLiteral("Caf\u00e9 \"lots\", 12\u20ac");
    full.keywords = QStringLiteral("\"brass lamp, \"\"old\"\"\""); // one word: misspellings allowed
    full.searchType = 1;
    full.timeWindow = qint32(4);
    full.categoryId = QStringLiteral("11700");
    full.useCategory = true;
    full.automaticMode = true;
    full.intervalCode = 3;
    full.searchDescriptions = true;
    full.includeMisspellings = true;
    full.paypalOnly = true;
    full.minPrice = QStringLiteral("1.50");
    full.maxPrice = QStringLiteral("99");
    full.site = QStringLiteral("United Kingdom");
    full.playSound = true;
    const qint32 fullId = insertAlert(full);
    QVERIFY(fullId > 0);
    setPriceDropsOn(fullId, true); // kept beside the row, and exported with it
    // The counterpart with only a name and keywords, to take the default values through the same
    // trip.
    QVERIFY(insertAlert(QStringLiteral("bare"), QStringLiteral("lamp")) > 0);
    // Has to be taken while the first database is still open.
    const QStringList before = storedAlerts();

    const QString path = m_files.filePath(QStringLiteral("alerts.json"));
    QString error;
    QVERIFY2(exportAlertsToFile(path, &error), qPrintable(error));

    m_db.reset(); // closes the database before the fresh, empty one opens
    // The setting is not stored in the alert's row, so closing the database does not clear it.
    // Left on, it could make priceDrops match for an alert with the same id even if the import had
    // not brought it along.
    setPriceDropsOn(fullId, false); // as on another computer, where the ids may be the same
    m_db = std::make_unique<TemplateDatabase>();
    // Makes sure that what is compared below can only have come from the file.
    QVERIFY(storedAlerts().isEmpty());
    const ImportOutcome outcome = importAlertsFromFile(path);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.added.size(), size_t(2));
    QVERIFY(outcome.skipped.isEmpty());
    QCOMPARE(storedAlerts(), before);
    for (const AlertRecord& added : outcome.added)
        QCOMPARE(loadAlert(added.id)->name, added.name);
}

void TestAlertsTransfer::importAddsNewNamesAndReportsSkipped()
{
    insertAlert(QStringLiteral("Lamps"));
    // Four names for four cases: "LAMPS" meets the stored "Lamps", "clocks" is new, "Clocks" meets
    // the one just before it, and "  vases " is new once its blanks are gone.
    const QByteArray json = fileOf({named(QStringLiteral("LAMPS")), named(QStringLiteral("clocks")),
                                    named(QStringLiteral("Clocks")), named(QStringLiteral("  vases "))});
    std::optional<std::vector<AlertRecord>> alerts;
    QString error;
    // Names that are taken are no error at this step. All four alerts get through, and
    // importAlerts decides which to skip.
    alerts = alertsFromJson(json, &error);
    QVERIFY2(alerts, qPrintable(error));

    const ImportOutcome outcome = importAlerts(*alerts);
    QVERIFY(outcome.error.isEmpty());
    // Skipped names are reported in the file's order and spelling, not in the spelling of the
    // alert they collide with.
    QCOMPARE(outcome.skipped, (QStringList{QStringLiteral("LAMPS"), QStringLiteral("Clocks")}));
    QCOMPARE(outcome.added.size(), size_t(2));
    QCOMPARE(outcome.added[0].name, QStringLiteral("clocks"));
    QCOMPARE(outcome.added[1].name, QStringLiteral("vases")); // trimmed, as add does
    // One stored before and two added make three.
    QCOMPARE(loadAllAlerts().size(), size_t(3));
}

// Letter case does not tell names apart, beyond A to Z too, as when an alert
// is added: a name stored already or met earlier in the file is skipped.
void TestAlertsTransfer::namesDifferingInCaseAreOneName_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("inFile");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("skipped");
    const QString lower = QStringLiteral("\u00fcn\u00ef"); // ünï
    const QString mixed = QStringLiteral("\u00fcN\u00cf"); // üNÏ
    const QString upper = QStringLiteral("\u00dcN\u00cf"); // ÜNÏ
    QTest::newRow("stored") << QStringList{upper} << QStringList{mixed, QStringLiteral("lamps")}
                            << QStringList{QStringLiteral("lamps")} << QStringList{mixed};
    // The first spelling met wins, and the later two are skipped against it although the database
    // was empty at the start.
    QTest::newRow("twice in the file") << QStringList{} << QStringList{lower, mixed, upper} << QStringList{lower}
                                       << QStringList{mixed, upper};
    // The whole file is skipped here, and that still counts as an import without an error.
    QTest::newRow("beyond Latin") << QStringList{QStringLiteral("\u03a3\u039f\u03a6\u0399\u0391")} // ΣΟΦΙΑ
                                  << QStringList{QStringLiteral("\u03c3\u03bf\u03c6\u03b9\u03b1")} << QStringList{}
                                  << QStringList{QStringLiteral("\u03c3\u03bf\u03c6\u03b9\u03b1")};
    QTest::newRow("other letters stay other names")
        << QStringList{QStringLiteral("Caf\u00e9")} << QStringList{QStringLiteral("Cafe")}
        << QStringList{QStringLiteral("Cafe")} << QStringList{};
}

void TestAlertsTransfer::namesDifferingInCaseAreOneName()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, inFile);
    QFETCH(QStringList, added);
    QFETCH(QStringList, skipped);
    for (const QString& name : stored)
        QVERIFY(insertAlert(name) > 0);
    QJsonArray list;
    for (const QString& name : inFile)
        list.append(named(name));
    QString error;
    const auto alerts = alertsFromJson(fileOf(list), &error);
    QVERIFY2(alerts, qPrintable(error));

    const ImportOutcome outcome = importAlerts(*alerts);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QStringList addedNames;
    for (const AlertRecord& alert : outcome.added) {
        addedNames << alert.name;
        // The ids handed back must belong to the rows really stored, so each is looked up again.
        QCOMPARE(loadAlert(alert.id)->name, alert.name);
    }
    QCOMPARE(addedNames, added);
    QCOMPARE(outcome.skipped, skipped);
    // For the row "stored" this is 1 + 1 = 2, and for "twice in the file" it is 0 + 1 = 1, so a
    // skipped alert leaves no row behind.
    QCOMPARE(loadAllAlerts().size(), size_t(stored.size() + added.size()));
}

// Values the editor lists and shows come in; a site in other letter case
// comes in as the editor's list writes it.
void TestAlertsTransfer::valuesTheEditorShowsAreTaken_data()
{
    // Used twice, as the key in the file and as the column read back from the table, so both must
    // bear the same name.
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("stored");
    // This code and the two after it are the highest that are accepted. refusedFile has the next
    // ones up, 7 for the time window and 5 for the interval, turned down.
    QTest::newRow("Buy It Now") << "searchtype" << QJsonValue(1) << "1";
    QTest::newRow("Anytime") << "startedwithin" << QJsonValue(6) << "6";
    QTest::newRow("1 Hour") << "automatic" << QJsonValue(4) << "4";
    QTest::newRow("site in other case") << "country" << QJsonValue(QStringLiteral("united KINGDOM"))
                                        << "United Kingdom";
    // An empty site is allowed, while a text that is not in the editor's list is refused.
    QTest::newRow("no site") << "country" << QJsonValue(QString()) << "";
    QTest::newRow("whole price") << "minPrice" << QJsonValue(QStringLiteral("25")) << "25";
    QTest::newRow("decimal comma") << "maxPrice" << QJsonValue(QStringLiteral("12,50")) << "12,50";
    // Prices keep their blanks as typed, unlike names, which are trimmed.
    QTest::newRow("price with blanks as typed") << "minPrice" << QJsonValue(QStringLiteral(" 7.5 ")) << " 7.5 ";
    QTest::newRow("category") << "category" << QJsonValue(QStringLiteral("11700")) << "11700";
    QTest::newRow("one keyword with misspellings") << "misspellings" << QJsonValue(true) << "1";
    // Tab and line break are the exceptions to the ban on control characters, and only for
    // keywords: a line break in a name is refused.
    QTest::newRow("keywords with a tab and a line break, blanks to the search")
        << "keywords" << QJsonValue(QStringLiteral("brass\tlamp\nshade")) << "brass\tlamp\nshade";
    // The joiner U+200D is invisible but does not change the direction of the text, so it must not
    // be caught with the direction marks.
    QTest::newRow("name beyond Latin, joined emoji")
        << "name" << QJsonValue(QStringLiteral("l\u00e4mp \U0001F468\u200D\U0001F527"))
        << "l\u00e4mp \U0001F468\u200D\U0001F527";
}

void TestAlertsTransfer::valuesTheEditorShowsAreTaken()
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(QString, stored);
    QString error;
    // For the row whose member is "name", the value takes the place of "x".
    const auto alerts = alertsFromJson(fileOf({with(named(QStringLiteral("x")), member, value)}), &error);
    QVERIFY2(alerts, qPrintable(error));
    const ImportOutcome outcome = importAlerts(*alerts);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.added.size(), size_t(1));
    SqlQuery query;
    // Reads the column straight from the table rather than through an AlertRecord, so the test
    // sees the text that was really stored.
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {outcome.added[0].id});
    QCOMPARE(query.text(member), stored);
}

// Each file is refused with a message naming the problem; nothing changes.
void TestAlertsTransfer::refusedFile_data()
{
    // The second column is a piece of the expected message, not all of it: refusedFile looks for
    // it anywhere in the error.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem");
    // Stands before the bad alert in most files below. It could be imported by itself, so its
    // absence afterwards shows that one bad alert refuses the whole file. It also makes the bad
    // one number 2, counted from 1.
    const QJsonObject good = named(QStringLiteral("good one"));
    const auto one = [&](const QJsonObject& bad) { return fileOf({good, bad}); };
    // The second alert, "bad one", with one member set to the value.
    const auto bad = [&](const QString& member, const QJsonValue& value) {
        return one(with(named(QStringLiteral("bad one")), member, value));
    };
    const QString badOne = QStringLiteral("Alert 2 (\"bad one\") of the file cannot be imported: ");
    QTest::newRow("not JSON") << QByteArray("alerts: lamps") << "not valid JSON";
    // The text ends in a line break, the closing brace and another line break. Taking off these
    // three characters leaves the outer object open.
    QTest::newRow("cut short") << fileOf({good}).chopped(3) << "not valid JSON";
    QTest::newRow("a list, not an object") << QByteArray("[{\"name\": \"x\"}]") << "\"alerts\"";
    QTest::newRow("no alerts list") << QByteArray("{\"alert\": []}") << "\"alerts\"";
    QTest::newRow("other format") << QByteArray("{\"format\": \"other\", \"alerts\": []}") << "\"alerts\"";
    // With no name to quote, the message gives the position alone.
    QTest::newRow("alert not an object") << fileOf({good, 5}) << "Alert 2 of the file";
    QTest::newRow("no name") << one(QJsonObject{{QStringLiteral("keywords"), QStringLiteral("x")}})
                             << "Alert 2 of the file cannot be imported: it has no \"name\"";
    QTest::newRow("name a number") << one(QJsonObject{{QStringLiteral("name"), 7}}) << "\"name\" is not text";
    // Blanks are trimmed before counting, so three of them make a length of 0.
    QTest::newRow("blank name") << one(named(QStringLiteral("   "))) << "\"name\" must have 1 to 100";
    // One character over the limit of 100. The other length rows go one over as well: 256 for
    // keywords, 11 for a price and 51 for a category.
    QTest::newRow("name too long") << one(named(QString(101, QLatin1Char('n')))) << "\"name\" must have 1 to 100";
    QTest::newRow("keywords a list") << bad(QStringLiteral("keywords"), QJsonArray{})
                                     << badOne + "\"keywords\" is not text";
    QTest::newRow("keywords too long") << bad(QStringLiteral("keywords"), QString(256, QLatin1Char('k')))
                                       << badOne + "\"keywords\" is longer than 255";
    QTest::newRow("no keywords") << one(QJsonObject{{QStringLiteral("name"), QStringLiteral("bad one")}})
                                 << badOne + "\"keywords\" is empty";
    // A tab is allowed within keywords, but blanks alone leave nothing to search for.
    QTest::newRow("blank keywords") << bad(QStringLiteral("keywords"), QStringLiteral("  \t"))
                                    << badOne + "\"keywords\" is empty";
    // Two plain words count as two keywords. A phrase in quotes counts as one, which is why the
    // round trip test can have misspellings on.
    QTest::newRow("misspellings of two words")
        << one(with(with(named(QStringLiteral("bad one")), QStringLiteral("keywords"), QStringLiteral("brass lamp")),
                    QStringLiteral("misspellings"), true))
        << badOne + "\"misspellings\" is true with more than one keyword";
    QTest::newRow("price too long") << bad(QStringLiteral("minPrice"), QStringLiteral("12345678901"))
                                    << badOne + "\"minPrice\" is longer than 10";
    QTest::newRow("price of letters") << bad(QStringLiteral("minPrice"), QStringLiteral("abc"))
                                      << badOne + "\"minPrice\" is \"abc\"; it must be a number";
    QTest::newRow("price with two marks") << bad(QStringLiteral("maxPrice"), QStringLiteral("1.2.3"))
                                          << badOne + "\"maxPrice\" is \"1.2.3\"; it must be a number";
    QTest::newRow("negative price") << bad(QStringLiteral("maxPrice"), QStringLiteral("-5"))
                                    << badOne + "\"maxPrice\" is \"-5\"";
    QTest::newRow("category too long") << bad(QStringLiteral("category"), QString(51, QLatin1Char('1')))
                                       << badOne + "\"category\" is longer than 50";
    QTest::newRow("category of letters") << bad(QStringLiteral("category"), QStringLiteral("lamps"))
                                         << badOne + "\"category\" is \"lamps\"; it must be a category number";
    QTest::newRow("site not listed") << bad(QStringLiteral("country"), QStringLiteral("Narnia"))
                                     << badOne + "\"country\" is \"Narnia\"; it must be one of the editor's sites";
    QTest::newRow("search type 99") << bad(QStringLiteral("searchtype"), 99)
                                    << badOne + "\"searchtype\" is 99; it must be 0 (\"All Auctions\") to 1";
    QTest::newRow("search type -1") << bad(QStringLiteral("searchtype"), -1) << badOne + "\"searchtype\" is -1";
    QTest::newRow("time window -5") << bad(QStringLiteral("startedwithin"), -5)
                                    << badOne + "\"startedwithin\" is -5; it must be 0 (\"5 minutes\") to 6";
    QTest::newRow("time window 7") << bad(QStringLiteral("startedwithin"), 7) << badOne + "\"startedwithin\" is 7";
    QTest::newRow("interval 1000") << bad(QStringLiteral("automatic"), 1000)
                                   << badOne + "\"automatic\" is 1000; it must be 0 (\"5 Minutes\") to 4";
    QTest::newRow("interval 5") << bad(QStringLiteral("automatic"), 5) << badOne + "\"automatic\" is 5";
    QTest::newRow("code as text") << bad(QStringLiteral("searchtype"), QStringLiteral("1"))
                                  << badOne + "\"searchtype\" is not a whole number";
    QTest::newRow("code a fraction") << bad(QStringLiteral("automatic"), 1.5) << "\"automatic\" is not a whole";
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would turn into 0, a valid code,
    // so the range must be checked before the number is converted.
    QTest::newRow("code beyond 32 bits") << bad(QStringLiteral("startedwithin"), 4294967296.0)
                                         << "\"startedwithin\" is not a whole";
    // A number is not taken for a yes or no, not even 1.
    QTest::newRow("yes/no as a number") << bad(QStringLiteral("audio"), 1) << badOne + "\"audio\" is not true or false";
    // What would ring, cut the text short or turn it around where it is shown.
    QTest::newRow("NUL in the name") << one(named(QString::fromUtf16(u"bad\0one", 7)))
                                     << "Alert 2 (\"bad\uFFFDone\") of the file cannot be imported: \"name\" holds "
                                        "the control character U+0000";
    QTest::newRow("BEL in the name") << one(named(QStringLiteral("bad one\a")))
                                     << "Alert 2 (\"bad one\uFFFD\") of the file cannot be imported: \"name\" holds "
                                        "the control character U+0007";
    // U+202E makes the text after it run backwards, so this name would look as if it ended in
    // "exe.png".
    QTest::newRow("right-to-left override in the name")
        << one(named(QStringLiteral("lamps \u202Egnp.exe")))
        << "Alert 2 (\"lamps \uFFFDgnp.exe\") of the file cannot be imported: \"name\" holds the direction mark U+202E";
    QTest::newRow("line break in the name")
        << one(named(QStringLiteral("bad\none"))) << "\"name\" holds the control character U+000A";
    QTest::newRow("BEL in the keywords") << bad(QStringLiteral("keywords"), QStringLiteral("lamp\a"))
                                         << badOne + "\"keywords\" holds the control character U+0007";
    // 4 + 1 + 5 = 10 units, counted out for the same reason as in the name above.
    QTest::newRow("NUL in the keywords") << bad(QStringLiteral("keywords"), QString::fromUtf16(u"lamp\0shade", 10))
                                         << badOne + "\"keywords\" holds the control character U+0000";
    // A terminal would take the start of this text as the order to clear the screen.
    QTest::newRow("escape in the keywords") << bad(QStringLiteral("keywords"), QStringLiteral("\x1b[2Jlamp"))
                                            << badOne + "\"keywords\" holds the control character U+001B";
    QTest::newRow("right-to-left override in the keywords")
        << bad(QStringLiteral("keywords"), QStringLiteral("\u202Epmal"))
        << badOne + "\"keywords\" holds the direction mark U+202E";
    QTest::newRow("isolate in the keywords") << bad(QStringLiteral("keywords"), QStringLiteral("lamp\u2067"))
                                             << badOne + "\"keywords\" holds the direction mark U+2067";
    // Written by hand as an escape, because half of a surrogate pair has no valid UTF-8 form that
    // fileOf could write.
    QTest::newRow("half a character in the name")
        << QByteArray("{\"alerts\": [{\"name\": \"bad\\ud800one\", \"keywords\": \"lamp\"}]}")
        << "\"name\" holds half of a character (U+D800)";
    // The text is not a number either, but the message has to name the control character.
    QTest::newRow("C1 control in a price") << bad(QStringLiteral("minPrice"), QStringLiteral("12\u009b"))
                                           << badOne + "\"minPrice\" holds the control character U+009B";
    // Of the 200 characters the message quotes 40 and then an ellipsis, so a long value cannot
    // swamp it.
    QTest::newRow("long value quoted short")
        << bad(QStringLiteral("country"), QString(200, QLatin1Char('x')))
        << badOne + "\"country\" is \"" + QString(40, QLatin1Char('x')) + QChar(0x2026) + "\"; it must be";
}

void TestAlertsTransfer::refusedFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    // With an alert already stored, the comparison below would also notice an import that removed
    // or replaced rows.
    insertAlert(QStringLiteral("kept"));
    const QStringList before = storedAlerts();

    const QString path = m_files.filePath(QStringLiteral("refused.json"));
    QFile file(path);
    // Every row uses the same path. Opening for writing empties the file, so nothing of a longer
    // earlier one is left behind.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
    // Closing writes out what is still buffered, before the import opens the same path.
    file.close();

    const ImportOutcome outcome = importAlertsFromFile(path);
    QVERIFY2(outcome.error.contains(problem), qPrintable(outcome.error));
    QVERIFY(outcome.added.empty());
    QCOMPARE(storedAlerts(), before);
}

// An export of many alerts, every text long, is not too large to import.
void TestAlertsTransfer::manyAlertsFitOneFile()
{
    // Each alert has at least 90 + 250 + 14 characters of text, so the file comes to more than 7
    // million bytes.
    constexpr int kAlerts = 20000;
    QJsonArray list;
    for (int i = 0; i < kAlerts; ++i) {
        // The number keeps the names apart, since equal ones would be skipped. The longest, "19999
        // " and 90 letters, has 96 characters and stays within 100.
        QJsonObject alert = named(QStringLiteral("%1 ").arg(i) + QString(90, QLatin1Char('n')));
        alert.insert(QStringLiteral("keywords"), QString(250, QLatin1Char('k')));
        alert.insert(QStringLiteral("country"), QStringLiteral("United Kingdom"));
        list.append(alert);
    }
    const QString path = m_files.filePath(QStringLiteral("many.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Indented, which adds blanks and line breaks and so makes the file larger than the compact
    // form.
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("alerts"), list}}).toJson(QJsonDocument::Indented));
    file.close();

    const ImportOutcome outcome = importAlertsFromFile(path);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.added.size(), size_t(kAlerts));
    QCOMPARE(loadAllAlerts().size(), size_t(kAlerts));
}

void TestAlertsTransfer::hugeFileRefusedUnread()
{
    const QString path = m_files.filePath(QStringLiteral("huge.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Valid JSON, only too large: blanks after a small list of alerts.
    QByteArray json = fileOf({named(QStringLiteral("x"))});
    // The blanks alone fill the limit, so the list before them takes the file over it. Blanks
    // after the value are valid JSON, which leaves the size as the only ground for refusal.
    json += QByteArray(kMaxAlertsFileBytes, ' ');
    file.write(json);
    file.close();

    const ImportOutcome outcome = importAlertsFromFile(path);
    // Looks for the reason itself, as an error about the JSON would mean that the text had been
    // read and parsed.
    QVERIFY2(outcome.error.contains(QStringLiteral("too large")), qPrintable(outcome.error));
    QVERIFY(storedAlerts().isEmpty());
}

void TestAlertsTransfer::unreadableFileRefused_data()
{
    // Names what unreadableFileRefused puts at the path. For "missing" it puts nothing there.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "there is no such file";
    QTest::newRow("FIFO") << "fifo"
                          << "it is not a file";
    QTest::newRow("link to a FIFO") << "link to fifo"
                                    << "it is not a file";
    // The link itself is harmless to look at, but /dev/zero never ends. What counts is the kind of
    // thing the link leads to.
    QTest::newRow("link to /dev/zero") << "device"
                                       << "it is not a file";
    QTest::newRow("folder") << "folder"
                            << "it is not a file";
}

// What is no file is refused at once: a FIFO without a writer never holds
// the window.
void TestAlertsTransfer::unreadableFileRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    // A new folder for each row, because renaming, linking and making a folder all fail when the
    // path is already in use.
    const QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("alerts.json"));
    const QString fifo = files.filePath(QStringLiteral("pipe"));
    // Matches both "fifo" and "link to fifo". The pipe is first made beside the path, then either
    // moved onto it or linked from it.
    if (what.contains(QLatin1String("fifo")))
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    if (what == QLatin1String("fifo"))
        QVERIFY(QFile::rename(fifo, path));
    else if (what == QLatin1String("link to fifo"))
        QVERIFY(QFile::link(fifo, path));
    else if (what == QLatin1String("device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));

    // Opening a FIFO to read normally blocks until someone opens it to write. On a thread of its
    // own the import can be given a time limit instead of stopping the test run. The path is
    // captured by reference, so it has to outlive the task.
    auto importing = std::async(std::launch::async, [&] { return importAlertsFromFile(path); });
    if (importing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        QFile writer(what.contains(QLatin1String("fifo")) ? fifo : path);
        writer.open(QIODevice::WriteOnly); // lets the reader go
        QFAIL("the import waited for a writer");
    }
    const ImportOutcome outcome = importing.get();
    QVERIFY2(outcome.error.startsWith(QStringLiteral("Cannot read")), qPrintable(outcome.error));
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QVERIFY(storedAlerts().isEmpty());
}

void TestAlertsTransfer::databaseRefusalUndoesTheWholeImport()
{
    insertAlert(QStringLiteral("kept"));
    const QStringList before = storedAlerts();
    // A database that refuses one name: the alerts before it must not stay.
    SqlQuery query;
    // The trigger stands in for a failure inside the database. ABORT takes back only the insert
    // that failed, so removing the alerts added before it is left to the import. The trigger goes
    // away with this test's database.
    QVERIFY(sqlExec(query, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON alerts "
                                          "WHEN NEW.name = 'refused' BEGIN SELECT RAISE(ABORT, 'no'); END")));
    QString error;
    // Nothing is wrong with the three alerts themselves, so the checks pass and the failure comes
    // only while storing, when "first" has already been inserted.
    const auto alerts = alertsFromJson(
        fileOf({named(QStringLiteral("first")), named(QStringLiteral("refused")), named(QStringLiteral("last"))}),
        &error);
    QVERIFY(alerts);

    const ImportOutcome outcome = importAlerts(*alerts);
    QVERIFY2(outcome.error.contains(QStringLiteral("\"refused\"")), qPrintable(outcome.error));
    // "first" must not be reported either, as its row is gone again and its id would lead nowhere.
    QVERIFY(outcome.added.empty());
    QCOMPARE(storedAlerts(), before);
}

void TestAlertsTransfer::exportToUnwritableFolderSaysSo()
{
    insertAlert(QStringLiteral("lamps"));
    // The folder does not exist, and the export is expected to fail rather than create it.
    const QString missingFolder = m_files.filePath(QStringLiteral("no such folder/alerts.json"));
    QString error;
    QVERIFY(!exportAlertsToFile(missingFolder, &error));
    // The message quotes the full path, so the user can see which place was tried.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write \"") + missingFolder), qPrintable(error));
    QVERIFY(!QFile::exists(missingFolder));
}

// The .moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
QUORVEL_TEST_MAIN(TestAlertsTransfer)
#include "tst_alertstransfer.moc"
