/*
 * Runs canned answers through processResponse() against a fresh database and checks two results:
 * the rows left in the auctions table and the ordered list of calls a RecordingSession has noted.
 * Each run stamps the rows it writes with its own token, so a comparison shows which check last
 * wrote a row. Rows seeded with an old token reveal whether a check swept, refreshed or left them.
 * init() also seeds a row of a second alert, and cleanup() compares it before the database is
 * released. process() ties these together and adds the cause of an unreadable answer to the same
 * list of calls.
 */
#include "RecordingSession.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "checking/InstallationId.h"
#include "checking/ResponseProcessing.h"
#include "platform/SettingsStore.h"
#include "storage/SqlQuery.h"

#include <QFile>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr qint32 kAlert = 1;
// Owns a row that must outlive the tests' checks, which all run for kAlert.
constexpr qint32 kOtherAlert = 2;
const QString kName = QStringLiteral("Lots");
// Marks seeded rows. process() makes tokens that begin with RUNTOKEN, so this one cannot be
// mistaken for the token of a check.
const QString kOldToken = QStringLiteral("OLDTOKEN0001");
const QString kProcessing = QStringLiteral("status:Processing data...");
const QString kUnreadable = QStringLiteral("unreadable:");
// What a check reports when it runs to its end. A check that stops early, or gets an error answer,
// reports just the first of the three.
const QStringList kAllStatuses = {kProcessing, QStringLiteral("status:Optimizing database..."),
                                  QStringLiteral("status:Checking for new auctions...")};

QString fixture(const QString& name)
{
    QFile file(QStringLiteral(":/fixtures/") + name);
    // A missing resource is a fault of the test's build and not of the code under test, so the run
    // ends here instead of going on with an empty answer.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture missing");
    return QString::fromUtf8(file.readAll());
}

// Sets the window and the sound and leaves the other fields of the request at their defaults; a
// test for Buy It Now sets that flag itself.
CheckRequest auctionsWithin(qint64 seconds, bool audio = true)
{
    CheckRequest request;
    request.timeWindow = seconds;
    request.audio = audio;
    return request;
}

// "ebayid:status:token" of every row of the alert, by ebayid.
QStringList rowsOf(qint32 parent)
{
    SqlQuery query;
    // The fixed order lets tests compare whole lists, so an unexpected extra row fails as surely
    // as a missing one.
    sqlSelect(query, QStringLiteral("SELECT ebayid,status,token FROM auctions WHERE parent=:S0 ORDER BY ebayid"),
              {parent});
    QStringList rows;
    for (; !query.eof(); query.next()) {
        rows << query.text(QStringLiteral("ebayid")) + QLatin1Char(':') + query.text(QStringLiteral("status"))
                    + QLatin1Char(':') + query.text(QStringLiteral("token"));
    }
    return rows;
}

// Reads one field of one row as text. The tests call it after rowsOf() has shown that the row
// exists, because an empty text is also a value they expect, as for a lot without a picture.
QString column(qint32 parent, const QString& ebayid, const QString& name)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM auctions WHERE parent=:S0 AND ebayid=:S1"), {parent, ebayid});
    return query.text(name);
}

// Fills four columns and leaves the others unset. The status "new" and the old token make a later
// write visible: a refresh would turn them into "seen" and the token of the check.
void seedRow(qint32 parent, const QString& ebayid)
{
    SqlQuery query;
    sqlExec(query, QStringLiteral("INSERT INTO auctions (parent,ebayid,token,status) VALUES (:S0,:S1,:S2,:S3)"),
            {parent, ebayid, kOldToken, QStringLiteral("new")});
}

// Builds the text in the form rowsOf() returns, so the two must change together.
QString row(const char* ebayid, const char* status, const QString& token)
{
    return QLatin1String(ebayid) + QLatin1Char(':') + QLatin1String(status) + QLatin1Char(':') + token;
}

} // namespace

class TestResponseProcessing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twoOfThreeInsideWindow_data();
    void twoOfThreeInsideWindow();
    void sameResponseAgainIsSeen();
    void droppedItemIsSwept();
    void buyItNowNeedsPriceAndStart();
    void noItemsSweepsEverything();
    void duplicateIdIsNotNew();
    void picturesAndCurrency();
    void totalsWarning_data();
    void totalsWarning();
    void errorAnswer();
    void unreadableAnswerChangesNothing_data();
    void unreadableAnswerChangesNothing();
    void unreadableTimeIsNamed_data();
    void unreadableTimeIsNamed();
    void badTimeStopsWhereItStands();
    void missingTimestampStopsAtFirstItem();
    void stopRequestLeavesWrittenRows();
    void hostileItemsOfAnAnswer_data();
    void hostileItemsOfAnAnswer();

private:
    // Processes a response for kAlert with a fresh run token; returns it.
    // Why the answer could not be read is recorded as "unreadable:<cause>".
    QString process(const QString& response, const CheckRequest& request, RecordingSession& session);

    std::unique_ptr<TemplateDatabase> m_db;
};

void TestResponseProcessing::init()
{
    m_db = std::make_unique<TemplateDatabase>();
    QVERIFY(m_db->isOpen());
    // Seeded before every test so that a sweep not limited to its own alert is caught whatever the
    // test is about.
    seedRow(kOtherAlert, QStringLiteral("950"));
}

void TestResponseProcessing::cleanup()
{
    // Another alert's row is never touched.
    QCOMPARE(rowsOf(kOtherAlert), QStringList{row("950", "new", kOldToken)});
    m_db.reset();
}

QString TestResponseProcessing::process(const QString& response, const CheckRequest& request, RecordingSession& session)
{
    // Counts on through the whole run, so two checks within one test get different tokens: the
    // first is RUNTOKEN0001, the next RUNTOKEN0002. A test must use the returned token and not a
    // literal, because the number depends on which tests ran before.
    static int run = 0;
    AuctionItem item;
    item.alertId = kAlert;
    item.runToken = QStringLiteral("RUNTOKEN%1").arg(++run, 4, 10, QLatin1Char('0'));
    // An empty result does not prove that the check finished: a check stopped on request returns
    // one too. The list of statuses tells the two apart.
    const QString problem = processResponse(response, kName, request, item, session);
    if (!problem.isEmpty())
        session.calls << kUnreadable + problem;
    return item.runToken;
}

void TestResponseProcessing::twoOfThreeInsideWindow_data()
{
    QTest::addColumn<bool>("audio");
    QTest::newRow("with sound") << true;
    QTest::newRow("without sound") << false;
}

void TestResponseProcessing::twoOfThreeInsideWindow()
{
    QFETCH(bool, audio);
    RecordingSession session;
    const QString token = process(fixture(QStringLiteral("three_items.xml")), auctionsWithin(300, audio), session);

    // With a window of 300 seconds the third item leaves no row, and it is not counted in the
    // notice either.
    QCOMPARE(rowsOf(kAlert), (QStringList{row("101", "new", token), row("102", "new", token)}));
    QStringList expected = kAllStatuses;
    // The sound is played before the notice is shown, and without it the rest of the sequence
    // stays the same.
    if (audio)
        expected << QStringLiteral("sound");
    expected << QStringLiteral("notice:") + newItemsNotice(kName, kAlert, 2);
    QCOMPARE(session.calls, expected);

    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("auctiontitle")),
             QStringLiteral("Lot & more \u00a9"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("pic")), QStringLiteral("pics.example.com/101.jpg"));
    // Start and end lie exactly one day apart in the service's times, and so do the local ones:
    // 12:04:00 on the 14th and on the 15th. The service's own text for the end time is stored
    // unchanged beside them.
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("localET")), QStringLiteral("15/06/2020 12:04:00"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("localST")), QStringLiteral("14/06/2020 12:04:00"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("endTime")),
             QStringLiteral("2009-01-31T18:49:10.000Z"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("itemurl")),
             QStringLiteral("http://items.example.com/101"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("price")), QStringLiteral("12.50"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("bidcount")), QStringLiteral("3"));
    QCOMPARE(column(kAlert, QStringLiteral("102"), QStringLiteral("localET")), QStringLiteral("15/06/2020 12:04:00"));
    // A lot without a picture is stored all the same, with an empty field.
    QCOMPARE(column(kAlert, QStringLiteral("102"), QStringLiteral("pic")), QString());
}

void TestResponseProcessing::sameResponseAgainIsSeen()
{
    RecordingSession first;
    process(fixture(QStringLiteral("three_items.xml")), auctionsWithin(300), first);
    RecordingSession second;
    const QString token = process(fixture(QStringLiteral("three_items.xml")), auctionsWithin(300), second);

    // Both rows carry the second check's token, so they were written again and not just left
    // alone. Being "seen", they cause neither sound nor notice.
    QCOMPARE(rowsOf(kAlert), (QStringList{row("101", "seen", token), row("102", "seen", token)}));
    QCOMPARE(second.calls, kAllStatuses);
}

void TestResponseProcessing::droppedItemIsSwept()
{
    RecordingSession first;
    process(fixture(QStringLiteral("three_items.xml")), auctionsWithin(300), first);
    RecordingSession second;
    const QString token = process(fixture(QStringLiteral("one_item.xml")), auctionsWithin(300), second);

    // 102 is missing from the second answer, so it does not get the new token and its row is
    // deleted. That happens silently: the calls below hold no notice.
    QCOMPARE(rowsOf(kAlert), QStringList{row("101", "seen", token)});
    // A refresh brings price and bids; the rest stays as first stored.
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("price")), QStringLiteral("14.00"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("bidcount")), QStringLiteral("5"));
    QCOMPARE(column(kAlert, QStringLiteral("101"), QStringLiteral("auctiontitle")),
             QStringLiteral("Lot & more \u00a9"));
    QCOMPARE(second.calls, kAllStatuses);
}

void TestResponseProcessing::buyItNowNeedsPriceAndStart()
{
    CheckRequest request = auctionsWithin(300);
    request.buyItNow = true;
    RecordingSession session;
    const QString token = process(fixture(QStringLiteral("buy_it_now.xml")), request, session);

    // One item of the answer qualifies. Its start time and its Buy It Now price are checked below,
    // as those are what this kind of search depends on.
    QCOMPARE(rowsOf(kAlert), QStringList{row("201", "new", token)});
    QCOMPARE(column(kAlert, QStringLiteral("201"), QStringLiteral("localST")), QStringLiteral("15/06/2020 11:58:00"));
    QCOMPARE(column(kAlert, QStringLiteral("201"), QStringLiteral("buynow")), QStringLiteral("9.00"));
    QCOMPARE(session.calls.last(), QStringLiteral("notice:") + newItemsNotice(kName, kAlert, 1));
}

void TestResponseProcessing::noItemsSweepsEverything()
{
    // Gives the sweep something to remove. An answer without items is a valid answer, unlike the
    // unreadable ones further down, which must leave this row alone.
    seedRow(kAlert, QStringLiteral("900"));
    RecordingSession session;
    process(fixture(QStringLiteral("no_items.xml")), auctionsWithin(300), session);

    QCOMPARE(rowsOf(kAlert), QStringList());
    QCOMPARE(session.calls, kAllStatuses);
}

void TestResponseProcessing::duplicateIdIsNotNew()
{
    RecordingSession session;
    const QString token = process(fixture(QStringLiteral("duplicate_ids.xml")), auctionsWithin(300), session);

    // The second occurrence finds the row the first one has just written and turns it from "new"
    // into "seen". Nothing is left to count as new, so the check ends without sound or notice.
    QCOMPARE(rowsOf(kAlert), QStringList{row("701", "seen", token)});
    QCOMPARE(session.calls, kAllStatuses);
}

void TestResponseProcessing::picturesAndCurrency()
{
    RecordingSession session;
    const QString token = process(fixture(QStringLiteral("pictures_and_currency.xml")), auctionsWithin(300), session);

    // 403's picture address is too long for its column: the item is kept
    // without it, not lost.
    QCOMPARE(rowsOf(kAlert), (QStringList{row("401", "new", token), row("402", "new", token), row("403", "new", token),
                                          row("404", "new", token)}));
    QCOMPARE(column(kAlert, QStringLiteral("403"), QStringLiteral("pic")), QString());
    // The address keeps its capital letters and is stored without a scheme, while the one of 404
    // below keeps its https.
    QCOMPARE(column(kAlert, QStringLiteral("401"), QStringLiteral("pic")), QStringLiteral("Pics.Example.com/401.jpg"));
    QCOMPARE(column(kAlert, QStringLiteral("402"), QStringLiteral("sCurren")), QStringLiteral("USD"));
    QCOMPARE(column(kAlert, QStringLiteral("404"), QStringLiteral("sCurren")), QStringLiteral("GBP"));
    QCOMPARE(column(kAlert, QStringLiteral("404"), QStringLiteral("pic")),
             QStringLiteral("https://pics.example.com/404.jpg"));
    // 403 counts as new although its picture was dropped.
    QCOMPARE(session.calls.last(), QStringLiteral("notice:") + newItemsNotice(kName, kAlert, 4));
}

void TestResponseProcessing::totalsWarning_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("warned");
    // The limit itself is still allowed; the warning starts at 101.
    QTest::newRow("100") << "100" << false;
    QTest::newRow("101") << "101" << true;
    // Text that is not a plain whole number gives no warning, even where it could be read as a
    // large value.
    QTest::newRow("not a whole number") << "1e3" << false;
    QTest::newRow("words") << "many" << false;
    QTest::newRow("the largest 64-bit number") << "9223372036854775807" << true;
    // A whole number too large for 64 bits still counts as above the limit, with or without a plus
    // sign, and a negative one as below it. Treating overflow as unreadable would drop the warning
    // just where there are most results.
    QTest::newRow("past 64 bits") << "99999999999999999999" << true;
    QTest::newRow("past 64 bits, with a sign") << "+99999999999999999999" << true;
    QTest::newRow("past 64 bits, negative") << "-99999999999999999999" << false;
    QTest::newRow("a number past 64 bits, in words") << "1e300" << false;
}

void TestResponseProcessing::totalsWarning()
{
    QFETCH(QString, total);
    QFETCH(bool, warned);
    RecordingSession session;
    process(fixture(QStringLiteral("totals.xml")).replace(QStringLiteral("{TOTAL}"), total), auctionsWithin(300),
            session);

    QStringList expected = kAllStatuses;
    // The notice shows the total as the service wrote it, so the plus sign and all twenty digits
    // of the overflowing case must appear in it.
    if (warned)
        expected << QStringLiteral("notice:") + noticeMarkup({kName, kAlert, CheckNotice::TooManyResults{100, total}});
    QCOMPARE(session.calls, expected);
}

void TestResponseProcessing::errorAnswer()
{
    seedRow(kAlert, QStringLiteral("900"));
    RecordingSession session;
    process(fixture(QStringLiteral("error_with_items.xml")), auctionsWithin(300), session);

    // The answer holds items as well, but none is stored, and the seeded row is not swept.
    QCOMPARE(rowsOf(kAlert), QStringList{row("900", "new", kOldToken)});
    const QString notice = noticeMarkup({kName, kAlert,
                                         CheckNotice::ServiceError{QStringLiteral("10019"), QStringLiteral("Error"),
                                                                   QStringLiteral("Price <min> & more")}});
    // The expected notice comes from the same routine as the real one, so the comparison below
    // could not reveal missing escaping. This line checks it against a literal.
    QVERIFY(notice.contains(QStringLiteral("Details: Price &lt;min&gt; &amp; more<br>")));
    // After an error the check shows the notice, then fetches the report address, and still warns
    // about the total. The two later statuses and the new items notice are absent.
    QCOMPARE(
        session.calls,
        (QStringList{kProcessing, QStringLiteral("notice:") + notice,
                     QStringLiteral("fetch:") + errorReportAddress(QStringLiteral("10019")),
                     QStringLiteral("notice:")
                         + noticeMarkup({kName, kAlert, CheckNotice::TooManyResults{100, QStringLiteral("250")}})}));

    // The installation identifier is made once and kept.
    const auto kept = SettingsStore().readString(keys::kProgram, QStringLiteral("installid"));
    QVERIFY(kept && kept->size() == 12);
    // Entry 2 is the report. Base64 text may contain + and /, which have meanings of their own in
    // an address, so it is percent-encoded before it becomes a parameter.
    QVERIFY(session.calls.at(2).endsWith(
        QStringLiteral("/register/error.php?t=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(kept->toLatin1().toBase64())))
        + QStringLiteral("&c=10019")));
    // Asking again must give the stored value and not a new one.
    QCOMPARE(installationId(), *kept);
}

void TestResponseProcessing::unreadableAnswerChangesNothing_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("cause");
    const QString head = QStringLiteral("<?xml version=\"1.0\"?>");
    // Exactly four children for the root. Rows that add <S> reach the required five, so they can
    // fail only for the reason in their name; the row that adds nothing fails on the count.
    const QString parts = QStringLiteral("<Timestamp>2009-01-31T18:45:10.000Z</Timestamp><Ack/><Build/><Version/>");
    const QString item = QStringLiteral("<Item><ItemID>1</ItemID><StartTime>2009-01-31T18:45:10.000Z</StartTime>"
                                        "<EndTime>2009-01-31T18:46:10.000Z</EndTime></Item>");
    // A complete, readable answer, from which the first row cuts its end.
    const QString whole = QStringLiteral("<R>") + parts + QStringLiteral("<S><L>") + item
                          + QStringLiteral("</L></S></R>");

    // Ends with an open bracket because the reader's own message follows. The test compares just
    // the beginning, so that message may vary.
    const QString notXml = QStringLiteral("it is not XML that can be read (");
    // The closing tags take 12 characters, so cutting 10 leaves "</" after a complete item. That
    // item must not be stored: the whole answer has to be readable before a row is written.
    QTest::newRow("cut off") << whole.left(whole.size() - 10) << notXml;
    QTest::newRow("not XML") << QStringLiteral("Service unavailable") << notXml;
    QTest::newRow("no root children") << head + QStringLiteral("<R/>") << QStringLiteral("it holds nothing");
    QTest::newRow("four root children") << QStringLiteral("<R>") + parts + QStringLiteral("</R>")
                                        << QStringLiteral("it has fewer than five parts");
    // The inner entity holds 10 characters and the outer one repeats it 10 times. An expansion to
    // a mere 100 characters is refused already, so no size has to be judged.
    QTest::newRow("entity expansion") << head
                                             + QStringLiteral("<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                                                              "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><R>")
                                             + parts
                                             + QStringLiteral("<S><L><Item><Title>&b;</Title></Item></L></S></R>")
                                      << notXml;
    // The refusal must come without the named file's content finding its way into a title.
    QTest::newRow("external entity") << head
                                            + QStringLiteral(
                                                "<!DOCTYPE R [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><R>")
                                            + parts
                                            + QStringLiteral("<S><L><Item><Title>&x;</Title></Item></L></S></R>")
                                     << notXml;
    QTest::newRow("undeclared entity") << QStringLiteral("<R>") + parts
                                              + QStringLiteral("<S><L><Item><Title>&x;</Title></Item></L></S></R>")
                                       << notXml;
    // Well-formed, with a comment of 5,242,880 characters after a complete item. The size alone
    // makes it unreadable, and the item before it is not stored.
    QTest::newRow("several megabytes") << QStringLiteral("<R>") + parts + QStringLiteral("<S><L>") + item
                                              + QStringLiteral("<!--") + QString(5 * 1024 * 1024, QLatin1Char('x'))
                                              + QStringLiteral("--></L></S></R>")
                                       << notXml;
    // Every tag is closed, so depth is the only thing wrong here. The reader must give up with a
    // cause instead of following all 100,000 levels.
    QTest::newRow("nested 100000 deep") << QStringLiteral("<R>") + parts + QStringLiteral("<S><L>") + item
                                               + QStringLiteral("<a>").repeated(100000)
                                               + QStringLiteral("</a>").repeated(100000)
                                               + QStringLiteral("</L></S></R>")
                                        << notXml;
}

void TestResponseProcessing::unreadableAnswerChangesNothing()
{
    QFETCH(QString, response);
    QFETCH(QString, cause);
    seedRow(kAlert, QStringLiteral("900"));
    RecordingSession session;
    // This window is 290 days long, while the item in these answers ends one minute after the
    // Timestamp. If no row appears, it is because the answer was refused and not because the item
    // fell outside the window.
    process(response, auctionsWithin(25056000), session);

    QCOMPARE(rowsOf(kAlert), QStringList{row("900", "new", kOldToken)});
    // Just the first status and the cause: no sweep is announced and no notice shown.
    QCOMPARE(session.calls.size(), 2);
    QCOMPARE(session.calls.first(), kProcessing);
    // The second argument prints the cause actually given when the beginning differs.
    QVERIFY2(session.calls.last().startsWith(kUnreadable + cause), qPrintable(session.calls.last()));
}

void TestResponseProcessing::unreadableTimeIsNamed_data()
{
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("cause");
    // These three are readable. Each row replaces or leaves out one of them, so the cause can come
    // from that part alone.
    const QString good = QStringLiteral("<StartTime>2009-01-31T18:45:10.000Z</StartTime>");
    const QString goodEnd = QStringLiteral("<EndTime>2009-01-31T18:46:10.000Z</EndTime>");
    const QString stamp = QStringLiteral("<Timestamp>2009-01-31T18:45:10.000Z</Timestamp>");
    // The old search interface leaves StartTime out of its default output.
    QTest::newRow("no start time") << stamp << QString() << goodEnd << "an item has no start time";
    QTest::newRow("malformed start time")
        << stamp << "<StartTime>yesterday</StartTime>" << goodEnd << "an item's start time is malformed";
    QTest::newRow("no end time") << stamp << good << QString() << "an item has no end time";
    QTest::newRow("malformed end time") << stamp << good << "<EndTime>2009-01-3</EndTime>"
                                        << "an item's end time is malformed";
    // Renamed instead of left out, so the parts after it keep their places under the root.
    QTest::newRow("no Timestamp") << "<Stamp>2009-01-31T18:45:10.000Z</Stamp>" << good << goodEnd
                                  << "it has no Timestamp";
    // An empty element counts as missing, not as malformed.
    QTest::newRow("empty Timestamp") << "<Timestamp/>" << good << goodEnd << "it has no Timestamp";
    QTest::newRow("malformed Timestamp") << "<Timestamp>now</Timestamp>" << good << goodEnd
                                         << "its Timestamp is malformed";
}

void TestResponseProcessing::unreadableTimeIsNamed()
{
    QFETCH(QString, timestamp);
    QFETCH(QString, startTime);
    QFETCH(QString, endTime);
    QFETCH(QString, cause);
    seedRow(kAlert, QStringLiteral("900"));
    // The total of 500 is above the limit of 100 and would bring a warning if the check went on.
    // Its absence below shows that the check stopped at the item.
    const QString response = QStringLiteral("<R>") + timestamp
                             + QStringLiteral("<Ack/><Build/><Version/><S><L><Item>"
                                              "<ItemID>1</ItemID>")
                             + startTime + endTime + QStringLiteral("</Item></L></S><TotalItems>500</TotalItems></R>");
    RecordingSession session;
    process(response, auctionsWithin(300), session);

    // Stopped at the item: nothing swept, counted or warned, but the cause told.
    QCOMPARE(rowsOf(kAlert), QStringList{row("900", "new", kOldToken)});
    QCOMPARE(session.calls, (QStringList{kProcessing, kUnreadable + cause}));
}

void TestResponseProcessing::badTimeStopsWhereItStands()
{
    seedRow(kAlert, QStringLiteral("900"));
    RecordingSession session;
    const QString token = process(fixture(QStringLiteral("bad_time_midway.xml")), auctionsWithin(300), session);

    // 501 was handled before the stop and stays; nothing is swept, counted or warned.
    QCOMPARE(rowsOf(kAlert), (QStringList{row("501", "new", token), row("900", "new", kOldToken)}));
    QCOMPARE(session.calls,
             (QStringList{kProcessing, kUnreadable + QStringLiteral("an item's end time is malformed")}));
}

void TestResponseProcessing::missingTimestampStopsAtFirstItem()
{
    seedRow(kAlert, QStringLiteral("900"));
    QString response = fixture(QStringLiteral("three_items.xml"));
    // Both the opening and the closing tag are renamed, or the answer would fail as broken XML
    // before the missing Timestamp was noticed.
    response.replace(QStringLiteral("<Timestamp>"), QStringLiteral("<Stamp>"));
    response.replace(QStringLiteral("</Timestamp>"), QStringLiteral("</Stamp>"));
    RecordingSession session;
    process(response, auctionsWithin(300), session);

    // The items are the ones another test stores, yet none is written here: without the Timestamp
    // the check ends before its first row.
    QCOMPARE(rowsOf(kAlert), QStringList{row("900", "new", kOldToken)});
    QCOMPARE(session.calls, (QStringList{kProcessing, kUnreadable + QStringLiteral("it has no Timestamp")}));
}

void TestResponseProcessing::stopRequestLeavesWrittenRows()
{
    seedRow(kAlert, QStringLiteral("900"));
    RecordingSession session;
    // Lets the session ask for a stop after one item.
    session.itemsBeforeStop = 1;
    const QString token = process(fixture(QStringLiteral("three_items.xml")), auctionsWithin(300), session);

    // The row written before the stop stays. The rest of the answer was not looked at, so a sweep
    // would delete lots that may still be listed; 900 therefore stays too.
    QCOMPARE(rowsOf(kAlert), (QStringList{row("101", "new", token), row("900", "new", kOldToken)}));
    // A stop is not an unreadable answer, so no cause follows the status, and 101 is not
    // announced.
    QCOMPARE(session.calls, QStringList{kProcessing});
}

void TestResponseProcessing::hostileItemsOfAnAnswer_data()
{
    QTest::addColumn<QString>("from"); // in three_items.xml
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("refuse"); // an item id the database refuses to write; empty: none
    QTest::addColumn<bool>("storedBefore"); // a check of the unchanged answer went first
    // "id:status:which token": T this check's, P the check before's, O the seeded row's.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("stored"); // "id:column:value" of one stored row; empty: none looked at
    QTest::addColumn<int>("newCount");
    QTest::addColumn<QString>("told"); // the failure notice's words; empty: none
    // Thirteen digits, one more than a bid count may have.
    const QString bids13 = QStringLiteral("1234567890123");
    const QString longPrice = QString(60, QLatin1Char('9'));
    // Longer than the 50 characters an item id may have.
    const QString longId = QString(60, QLatin1Char('7'));
    const QString far = QStringLiteral("9999-12-31T23:59:59.000Z");
    // The item matters more than its count: the row is stored with an empty bid count and still
    // announced as new.
    QTest::newRow("bid count past 12 digits, a new item")
        << "<BidCount>3</BidCount>"
        << "<BidCount>" + bids13 + "</BidCount>"
        << "" << false << QStringList{"101:new:T", "102:new:T"} << "101:bidcount:" << 2 << "";
    QTest::newRow("bid count past 12 digits on a refresh: the stored count stays")
        << "<BidCount>3</BidCount>"
        << "<BidCount>" + bids13 + "</BidCount>"
        << "" << true << QStringList{"101:seen:T", "102:seen:T"} << "101:bidcount:3" << 0 << "";
    // The search text reaches into the closing tag, so it picks the converted price and no other
    // 12.50 in the answer. The refresh still marks the row as seen and keeps the old price.
    QTest::newRow("price wider than its column on a refresh")
        << "12.50</Converted" << longPrice + "</Converted"
        << "" << true << QStringList{"101:seen:T", "102:seen:T"} << "101:price:12.50" << 0 << "";
    // A failed write cancels the sweep, which is why 900 is still there. 102 is stored and
    // announced all the same.
    QTest::newRow("item id wider than its column: told, nothing swept")
        << "<ItemID>101</ItemID>"
        << "<ItemID>" + longId + "</ItemID>"
        << "" << false << QStringList{"102:new:T", "900:new:O"} << "" << 1
        << "1 item(s) of this check could not be stored: an item id is longer than 50 characters";
    // An item without an id is passed over and does not count as a failed write, so the sweep goes
    // ahead and 900 is gone, unlike in the row before.
    QTest::newRow("item without ItemID: neither stored nor told")
        << "<ItemID>101</ItemID>"
        << ""
        << "" << false << QStringList{"102:new:T"} << "" << 1 << "";
    QTest::newRow("empty ItemID") << "<ItemID>101</ItemID>"
                                  << "<ItemID/>"
                                  << "" << false << QStringList{"102:new:T"} << "" << 1 << "";
    // Well-formed but far outside the usual range. Unlike a malformed time, it does not stop the
    // check: 102 is stored and 900 swept.
    QTest::newRow("start time in the year 9999: that item alone passed over")
        << "<StartTime>2009-01-30T18:49:10.000Z"
        << "<StartTime>" + far << "" << false << QStringList{"102:new:T"} << "" << 1 << "";
    QTest::newRow("end time in the year 9999")
        << "<EndTime>2009-01-31T18:49:10.000Z"
        << "<EndTime>" + far << "" << false << QStringList{"102:new:T"} << "" << 1 << "";
    // Nothing is replaced in the answer; the refusal comes from a trigger on 102. Its message must
    // reach the user as the reason.
    QTest::newRow("the database refuses a new item: told, nothing swept")
        << ""
        << ""
        << "102" << false << QStringList{"101:new:T", "900:new:O"} << "" << 1
        << "1 item(s) of this check could not be stored: refused for the test";
    // 102 keeps the status and token of the check before, so a sweep by token would delete it
    // although the lot is still listed. 900 is absent because that earlier, undisturbed check
    // swept it.
    QTest::newRow("the database refuses a refresh: the row is kept")
        << ""
        << ""
        << "102" << true << QStringList{"101:seen:T", "102:new:P"} << "102:token:P" << 0
        << "1 item(s) of this check could not be stored: refused for the test";
    // Decoded before it reaches the reader, whatever it declares.
    QTest::newRow("an answer declared ISO-8859-1")
        << "encoding=\"UTF-8\"?>"
        << "encoding=\"ISO-8859-1\"?>"
        << "" << false << QStringList{"101:new:T", "102:new:T"} << "101:auctiontitle:Lot & more \u00a9" << 2 << "";
}

// Whatever an answer's items hold, a check stores what the table can take,
// tells what it could not store, and never sweeps a row it failed to write.
void TestResponseProcessing::hostileItemsOfAnAnswer()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, refuse);
    QFETCH(bool, storedBefore);
    QFETCH(QStringList, rows);
    QFETCH(QString, stored);
    QFETCH(int, newCount);
    QFETCH(QString, told);
    // Seeded before the optional first check, so where that check runs, it sweeps this row and the
    // expected rows do not list it.
    seedRow(kAlert, QStringLiteral("900"));
    QString before;
    if (storedBefore) {
        RecordingSession first;
        // Uses the unchanged answer, and its token is what P stands for in the table.
        before = process(fixture(QStringLiteral("three_items.xml")), auctionsWithin(300), first);
    }
    if (!refuse.isEmpty()) {
        SqlQuery query;
        // Created after the first check, which must still be able to store the row. Both
        // statements are covered because a new item is inserted and a known one updated. ABORT
        // undoes the statement and hands back the message the notice is expected to repeat.
        for (const char* when : {"INSERT", "UPDATE"}) {
            QVERIFY(sqlExec(query, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON auctions WHEN NEW.ebayid='%2' "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END")
                                       .arg(QLatin1String(when), refuse)));
        }
    }
    QString response = fixture(QStringLiteral("three_items.xml"));
    if (!from.isEmpty()) {
        // Without this, a changed fixture would make the replacement do nothing, and the row would
        // test the plain answer unnoticed.
        QVERIFY(response.contains(from));
        response.replace(from, to);
    }
    RecordingSession session;
    const QString token = process(response, auctionsWithin(300), session);

    QStringList expected;
    // Turns the letters of the table into real tokens, which are not known until the checks have
    // run. For example, "101:new:T" becomes 101:new: followed by the token of this check.
    for (const QString& wanted : std::as_const(rows)) {
        const QStringList parts = wanted.split(QLatin1Char(':'));
        const QString& which = parts.at(2);
        expected << parts.at(0) + QLatin1Char(':') + parts.at(1) + QLatin1Char(':')
                        + (which == QLatin1String("T")   ? token
                           : which == QLatin1String("P") ? before
                                                         : kOldToken);
    }
    QCOMPARE(rowsOf(kAlert), expected);
    if (!stored.isEmpty()) {
        const QStringList parts = stored.split(QLatin1Char(':'));
        // A value may itself contain colons, so everything after the second one is joined again.
        const QString value = parts.mid(2).join(QLatin1Char(':'));
        QCOMPARE(column(kAlert, parts.at(0), parts.at(1)), value == QLatin1String("P") ? before : value);
    }
    const QString newNotice = QStringLiteral("notice:") + newItemsNotice(kName, kAlert, newCount);
    // Compares the full text with its count, so a wrong number fails as well. For a count of 0 it
    // checks that no notice announces zero items.
    QCOMPARE(session.calls.contains(newNotice), newCount > 0);
    const QStringList notices = session.calls.filter(QStringLiteral("notice:"));
    const QStringList failures = notices.filter(QStringLiteral("could not be stored"));
    if (told.isEmpty()) {
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    } else {
        // One notice sums up all failed writes of a check.
        QCOMPARE(failures.size(), 1);
        // The table holds the plain words, while the notice holds them escaped, so they are
        // escaped before the search.
        QVERIFY2(failures.first().contains(told.toHtmlEscaped()), qPrintable(failures.first()));
    }
    // A bad item is not a bad answer: none of these cases may report the answer itself as
    // unreadable.
    QVERIFY(session.calls.filter(kUnreadable).isEmpty());
}

QUORVEL_TEST_MAIN(TestResponseProcessing)
#include "tst_responseprocessing.moc"
