// One check's road over real sockets: the program's own request for a stored
// alert goes to the real service program, and its answer is stored into a
// database made from the program's template.
#include "BrowseStandIn.h"
#include "SearchAnswer.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "TemplateDatabase.h"
#include "alerts/AlertRecord.h"
#include "base/GenerationToken.h"
#include "checking/CheckSession.h"
#include "checking/Fetch.h"
#include "checking/InstallationId.h"
#include "checking/LocalTime.h"
#include "checking/ResponseProcessing.h"
#include "checking/SearchRequest.h"
#include "notices/NoticeTexts.h"
#include "storage/SqlQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The ampersand and the angle brackets matter: notices are compared with this name exactly as it
// stands here, so a change in how names are put into the markup shows up in the tests.
const QString kName = QStringLiteral("Lamps & <lots>");
const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");
const QString kErrorPath = QStringLiteral("/register/error.php");

// A check's reports, every notice as the user reads it, with real fetches
// through the check's own client.
class LiveSession : public CheckSession
{
public:
    // The three lists keep the order of the calls, and the tests rely on it: fetched.last() is the
    // report sent after the search, and statuses are compared as a whole sequence.
    QStringList statuses;
    QStringList notices;
    QStringList fetched;

    void showStatus(const QString& text) override { statuses << text; }
    // Each kind of notice passes through the program's own text function and lands in the same
    // list, so an empty list means that neither news, warning, error nor price drop was told.
    void showNotice(const CheckNotice& notice) override { notices << noticeMarkup(notice); }
    void playAlertSound() override { ++sounds; }
    void showNewItems(const NewItems& found) override
    {
        notices << newItemsNotice(found.alertName, found.alertId, found.count);
    }
    void showPriceDrop(const PriceDrop& drop) override { notices << priceDropNotice(drop); }
    FetchResult fetchText(const QString& address) override
    {
        // The address is noted before the fetch, so one that fails is counted as well. The call
        // below needs its namespace, because inside the class the plain name finds this method,
        // which hides the free function.
        fetched << address;
        return quorvel::fetchText(address, m_client);
    }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // A check in these tests is never interrupted, so whatever is missing from the database was
    // left out by the processing and not by a stop.
    bool stopRequested() const override { return false; }

    int sounds = 0;

private:
    QNetworkAccessManager m_client;
};

// rowsOf() fills this by position, and the members are all of one type, so the compiler would not
// notice two of them changing places. Keep this order and the order of the columns there in step.
struct StoredRow
{
    QString itemId, picture, startTime, localStartTime, endTime, localEndTime, title, pageAddress, price, buyItNowPrice,
        bidCount, currency, runToken, status;
};

QMap<QString, StoredRow> rowsOf(qint32 alertId)
{
    SqlQuery q;
    sqlSelect(q, QStringLiteral("SELECT * FROM auctions WHERE parent=:S0"), {alertId});
    QMap<QString, StoredRow> rows;
    for (; !q.eof(); q.next()) {
        // Shortens reading a column of the current row. The braces below list the columns in the
        // order of StoredRow's members, which differs in name from the table: pic goes to picture,
        // buynow to buyItNowPrice, sCurren to currency.
        const auto t = [&q](const char* column) { return q.text(QLatin1String(column)); };
        rows.insert(t("ebayid"), {t("ebayid"), t("pic"), t("startedTime"), t("localST"), t("endTime"), t("localET"),
                                  t("auctiontitle"), t("itemurl"), t("price"), t("buynow"), t("bidcount"), t("sCurren"),
                                  t("token"), t("status")});
    }
    return rows;
}

// Whole seconds between an item's time and the answer's Timestamp.
qint64 secondsFromTimestamp(const QDateTime& time, const SearchAnswer& answer)
{
    // The sign is dropped, so the same function serves starts before the Timestamp and ends after
    // it. The division cuts off fractions: 1500 ms gives 1. The bounds used by the callers allow
    // for that lost part of a second.
    return qAbs(answer.timestampUtc.msecsTo(time)) / 1000;
}

// The third value keeps the tests steady: an item this close to the limit may be stored or not,
// and the caller then leaves it unjudged.
enum class Kept { Yes, No, EitherAtTheEdge };

// Whether the check must keep the item: inside the time window (measured
// from the start for Buy It Now, else from the end), and with a Buy It Now
// price for a Buy It Now search. Within a few seconds of the edge the
// clock's progress during the check and the rounding of fractions decide.
Kept expectedKept(const AnswerItem& item, const SearchAnswer& answer, const CheckRequest& request)
{
    // The missing price is looked at before the time, since it rules the item out for a Buy It Now
    // search wherever it lies in the window.
    if (request.buyItNow && item.buyItNow.isEmpty())
        return Kept::No;
    // With a window of 3600 seconds, 3596 gives Yes (3599 is below 3600) and 3601 gives No (3600
    // reaches the limit). From 3597 to 3600 neither holds and the item counts as being at the
    // edge.
    const qint64 seconds = secondsFromTimestamp(request.buyItNow ? item.startUtc : item.endUtc, answer);
    if (seconds + 3 < request.timeWindow)
        return Kept::Yes;
    return seconds - 1 >= request.timeWindow ? Kept::No : Kept::EitherAtTheEdge;
}

// One check as the worker runs it, with the fetch and the processing, and
// what the test needs to judge it.
struct CheckRun
{
    // The request is kept as it was sent, alterations included, so tests can look at the address
    // that really went out and at the time window used for judging.
    CheckRequest request;
    QString response;
    SearchAnswer answer;
    AuctionItem item;
    LiveSession session;
    // These two bracket the processing alone, not the fetch. The local times stored for the items
    // are worked out in between, so they can be tested against both ends however slow the machine
    // is.
    QDateTime before;
    QDateTime after;
};

// Runs the request, the fetch and the processing in the order of a real check. The answer is read
// twice, by readSearchAnswer() for the test and by processResponse() for the database, so the two
// readings can be compared. The result lives on the heap because the session holds a network
// client, which can be neither copied nor moved.
std::unique_ptr<CheckRun> runCheck(qint32 alertId, const QString& keywords,
                                   const std::function<QString(const QString&)>& alterUrl = {}, bool priceDrops = false)
{
    auto run = std::make_unique<CheckRun>();
    run->request = buildSearchRequest(alertId, keywords);
    // Set from the argument whatever the stored alert says, so a test decides for itself whether
    // price drops are told; the default is that they are not.
    run->request.priceDrops = priceDrops;
    // The address is altered only after it has been built, signature included, so a changed value
    // no longer matches what was signed. An empty function leaves it alone.
    if (alterUrl)
        run->request.url = alterUrl(run->request.url);
    run->item.alertId = alertId;
    // Each run gets a token of its own. Stored rows carry it, which is how the tests tell the rows
    // this check wrote or refreshed from those it left alone.
    run->item.runToken = generationToken();
    const FetchResult fetched = run->session.fetchText(run->request.url);
    run->response = fetched.body();
    run->answer = readSearchAnswer(run->response);
    run->before = QDateTime::currentDateTime();
    // A failed fetch skips the processing, so no row is written and no notice recorded; the answer
    // then shows as unreadable or as an error in the test that expected items.
    if (fetched.succeeded())
        processResponse(run->response, kName, run->request, run->item, run->session);
    run->after = QDateTime::currentDateTime();
    return run;
}

// The address with the key's value replaced, or the key left out.
QString withKey(const QString& url, const QString& key, const QString& value, bool leaveOut)
{
    // The leading ampersand makes the key match as a whole, and it also means that the first key
    // after the question mark is not found. Replacing maxEntries by 50 turns "&maxEntries=100&x=1"
    // into "&maxEntries=50&x=1"; leaving it out gives "&x=1".
    const QRegularExpression pattern(QStringLiteral("&%1=[^&]*").arg(key));
    QString changed = url;
    return changed.replace(pattern, leaveOut ? QString() : QStringLiteral("&%1=%2").arg(key, value));
}

QString valueOf(const QString& url, const QString& key)
{
    // A key that is absent gives an empty string, the same as a key with an empty value. The
    // refused-signature test uses this to see that a key was really left out.
    const QRegularExpression pattern(QStringLiteral("&%1=([^&]*)").arg(key));
    return pattern.match(url).captured(1);
}

// The service as a bridge to the stand-in of the live marketplace, the
// program's checks pointed at it while it lives.
class Bridge
{
public:
    // The host to go back to is handed in and kept as bytes, so the destructor can restore it
    // without the shared service object being at hand.
    Bridge(service::test::BrowseStandIn& standIn, const QString& serviceHost) : m_back(serviceHost.toLatin1())
    {
        // The credentials are in this process's environment just while the child is launched. The
        // child keeps the copy it was given, so removing them afterwards does not affect it, and
        // services started later do not inherit them.
        qputenv("QUORVEL_BROWSE_CLIENT_ID", "Quorvel-PRD-id");
        qputenv("QUORVEL_BROWSE_CLIENT_SECRET", "PRD-secret-key");
        m_process = std::make_unique<ServiceProcess>(QStringList{
            QStringLiteral("--marketplace"), QStringLiteral("browse"), QStringLiteral("--browse-api"), standIn.base(),
            QStringLiteral("--browse-auth"), standIn.base(), QStringLiteral("--browse-cache"), m_cache.path()});
        qunsetenv("QUORVEL_BROWSE_CLIENT_ID");
        qunsetenv("QUORVEL_BROWSE_CLIENT_SECRET");
        m_listening = m_process->waitUntilListening();
        // From here on, checks go to the bridge, even if it did not come up, so a test must ask
        // listening() before it runs one.
        qputenv("QUORVEL_SERVICE_HOST", m_process->host().toLatin1());
    }
    ~Bridge() { qputenv("QUORVEL_SERVICE_HOST", m_back); }
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    bool listening() const { return m_listening; }
    QString why() const { return m_process->why(); }

private:
    QByteArray m_back;
    // Declared ahead of the process and so destroyed after it: members go in reverse order, and
    // the child has ended before its cache directory is removed.
    QTemporaryDir m_cache;
    std::unique_ptr<ServiceProcess> m_process;
    bool m_listening = false;
};

bool isLocalTimeText(const QString& text)
{
    // Checks the form only: two digits, two digits, four digits, and a time that may be missing
    // altogether. Whether the numbers make a real date is left to parseLocalTime().
    static const QRegularExpression form(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}( \\d\\d:\\d\\d:\\d\\d)?$"));
    return form.match(text).hasMatch();
}

} // namespace

// One service serves all cases, while init() gives each case, and each data row of a case, a
// database of its own. Rows found after a check therefore come from the checks of that same case,
// and the cases can run in any order. The service's log is shared, so counts taken from it are
// compared as differences.
class ServiceRoundTripTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ServiceProcess> m_service;
    std::unique_ptr<TemplateDatabase> m_db;

    // The notices of a run that announce new items.
    static QStringList newItemNotices(const CheckRun& run)
    {
        // Goes by the heading "New Items: ", so warnings, errors and price drops in the same list
        // are left out.
        QStringList found;
        for (const QString& n : run.session.notices) {
            if (n.contains(QStringLiteral("New Items: ")))
                found << n;
        }
        return found;
    }

    // Every notice of a run checked against the answer: new items counted
    // right, the totals warning exactly when the service found more than a page.
    static void checkNotices(const CheckRun& run, int newRows)
    {
        // With no new rows there must be no announcement at all; with some there must be exactly
        // one, naming the alert and the count. The size is compared before first() is used, as
        // that needs a list that is not empty.
        const QStringList announced = newItemNotices(run);
        if (newRows == 0) {
            QVERIFY2(announced.isEmpty(), qPrintable(announced.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(announced.size(), 1);
            QVERIFY(announced.first().contains(QStringLiteral("New Items: ") + kName + QStringLiteral("</font>")));
            QVERIFY(announced.first().contains(QStringLiteral("</b><br>%1 new auction(s) found.").arg(newRows)));
        }
        const bool warned = std::any_of(run.session.notices.cbegin(), run.session.notices.cend(),
                                        [](const QString& n) { return n.contains(QStringLiteral("Warning: ")); });
        // The comparison works both ways: a total of 100 must not warn and 101 must. A total that
        // is not a number reads as 0 and so expects no warning.
        QCOMPARE(warned, run.answer.totalItems.toLongLong() > 100);
        QCOMPARE(run.session.sounds, 0); // the alert asks for no sound
    }

private slots:
    void initTestCase()
    {
        // The seed fixes the make-up of the marketplace, and without a speed option it is not
        // hurried along, which the second-check case needs to find nearly the same items again.
        m_service = std::make_unique<ServiceProcess>(QStringList{
            QStringLiteral("--seed"), QStringLiteral("4242"), QStringLiteral("--categories"), QStringLiteral("100")});
        QVERIFY2(m_service->waitUntilListening(), qPrintable(m_service->why()));
        qputenv("QUORVEL_SERVICE_HOST", m_service->host().toLatin1());
    }

    void init()
    {
        // Made anew before each case and dropped in cleanup(), so two of these databases are not
        // open at once.
        m_db = std::make_unique<TemplateDatabase>();
        QVERIFY(m_db->isOpen());
    }

    void cleanup() { m_db.reset(); }

    // The window numbers are the alert's stored choices, not durations: 3 is an hour, 4 twelve
    // hours, 5 a day, 6 anytime. The search types are converted to qint32 because Qt Test insists
    // that a value has exactly its column's type.
    void storesWhatTheServiceAnswers_data()
    {
        QTest::addColumn<qint32>("searchType");
        QTest::addColumn<qint32>("timeWindow");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("currency");
        QTest::newRow("all auctions, anytime")
            << qint32(kAllAuctions) << 6 << QStringLiteral("United States") << QStringLiteral("USD");
        QTest::newRow("all auctions ending within 12 hours")
            << qint32(kAllAuctions) << 4 << QStringLiteral("United States") << QStringLiteral("USD");
        QTest::newRow("buy it now listed within the hour")
            << qint32(kBuyItNow) << 3 << QStringLiteral("United States") << QStringLiteral("USD");
        QTest::newRow("buy it now within a day, United Kingdom")
            << qint32(kBuyItNow) << 5 << QStringLiteral("United Kingdom") << QStringLiteral("GBP");
    }

    void storesWhatTheServiceAnswers()
    {
        QFETCH(qint32, searchType);
        QFETCH(qint32, timeWindow);
        QFETCH(QString, country);
        QFETCH(QString, currency);
        AlertFields fields;
        fields.name = kName;
        fields.keywords = QStringLiteral("lot");
        fields.searchType = searchType;
        fields.timeWindow = timeWindow;
        fields.site = country;
        const qint32 alertId = insertAlert(fields);
        QVERIFY(alertId > 0);

        const auto run = runCheck(alertId, fields.keywords);
        QVERIFY(run->request.url.startsWith(QStringLiteral("http://") + m_service->host() + kSearchPath + u'?'));
        QVERIFY2(run->answer.readable && !run->answer.error, qPrintable(run->response.left(400)));
        QVERIFY(!run->answer.items.isEmpty());
        // The full sequence shows that the check went through to its end; a refused one stops
        // after "Processing data...".
        QCOMPARE(run->session.statuses,
                 QStringList({QStringLiteral("Processing data..."), QStringLiteral("Optimizing database..."),
                              QStringLiteral("Checking for new auctions...")}));

        const QMap<QString, StoredRow> rows = rowsOf(alertId);
        // First direction: each item sent must be stored or absent as expectedKept() says, and
        // items at the edge are passed over. mustKeep counts the certain ones, so an answer with
        // nothing inside the window cannot let the test pass with nothing judged.
        int mustKeep = 0;
        for (const AnswerItem& sent : run->answer.items) {
            const Kept kept = expectedKept(sent, run->answer, run->request);
            mustKeep += kept == Kept::Yes;
            if (kept != Kept::EitherAtTheEdge)
                QVERIFY2(rows.contains(sent.id) == (kept == Kept::Yes), qPrintable(sent.id));
        }
        QVERIFY2(mustKeep > 0, "no listing of the answer lies inside the window");

        // Second direction: each stored row must come from the answer, and its fields must be the
        // texts the service sent, unchanged. The pointer is checked before use because item() has
        // nothing to point at for an unknown id.
        for (const StoredRow& row : rows) {
            const AnswerItem* sent = run->answer.item(row.itemId);
            QVERIFY2(sent, qPrintable(row.itemId));
            QCOMPARE(row.title, sent->title);
            QCOMPARE(row.price, sent->price);
            QCOMPARE(row.buyItNowPrice, sent->buyItNow);
            QCOMPARE(row.bidCount, sent->bids);
            QCOMPARE(row.currency, currency);
            QCOMPARE(row.pageAddress, sent->itemUrl);
            QCOMPARE(row.startTime, sent->start);
            QCOMPARE(row.endTime, sent->end);
            QCOMPARE(row.status, QStringLiteral("new"));
            QCOMPARE(row.runToken, run->item.runToken);
            if (searchType == kBuyItNow)
                QVERIFY(!row.buyItNowPrice.isEmpty());
            // The picture's address without its scheme: host, port and path.
            if (sent->gallery.isEmpty()) {
                QVERIFY(row.picture.isEmpty());
            } else {
                QVERIFY(sent->gallery.startsWith(QStringLiteral("http://")));
                QCOMPARE(row.picture, sent->gallery.mid(7));
                QVERIFY(row.picture.startsWith(m_service->host() + QStringLiteral("/img/")));
            }
            // Local times: as far from the local clock as the service's
            // times lie from its Timestamp, to the second (the service's
            // fractions of a second are read to the hundredth only).
            QVERIFY2(isLocalTimeText(row.localStartTime) && isLocalTimeText(row.localEndTime),
                     qPrintable(row.localStartTime + u'|' + row.localEndTime));
            // The results are dereferenced without a check of their own; the form test just above
            // is what makes that reasonable.
            const QDateTime localStart = *parseLocalTime(row.localStartTime);
            const QDateTime localEnd = *parseLocalTime(row.localEndTime);
            const qint64 sinceStart = secondsFromTimestamp(sent->startUtc, run->answer);
            const qint64 untilEnd = secondsFromTimestamp(sent->endUtc, run->answer);
            // An example: an item started 600.9 s before the Timestamp gives sinceStart 600. The
            // true local start is then up to 600.9 s before the check, and writing it in whole
            // seconds can take off almost one more, so it may lie nearly 602 s back. That is the 2
            // on the lower side; the upper side allows 1.
            QVERIFY2(localStart >= run->before.addSecs(-sinceStart - 2)
                         && localStart <= run->after.addSecs(-sinceStart + 1),
                     qPrintable(row.localStartTime + QStringLiteral(" for %1 s before ").arg(sinceStart)
                                + run->before.toString(Qt::ISODateWithMs)));
            // The same bounds mirrored for the end. With 100.9 s left, untilEnd is 100: the end
            // can lie 100.9 s after the check, within the 1 allowed above, and cutting to whole
            // seconds only moves it down towards the lower bound.
            QVERIFY2(localEnd >= run->before.addSecs(untilEnd - 2) && localEnd <= run->after.addSecs(untilEnd + 1),
                     qPrintable(row.localEndTime + QStringLiteral(" for %1 s after ").arg(untilEnd)
                                + run->before.toString(Qt::ISODateWithMs)));
            // Running across the check, to the second the texts hold: an
            // auction ending within a second of the check reads as ended in
            // that second.
            QVERIFY2(localStart <= run->after.addSecs(1) && localEnd >= run->before.addSecs(-1),
                     qPrintable(row.localStartTime + u'|' + row.localEndTime + u'|'
                                + run->before.toString(Qt::ISODateWithMs)));
        }
        // The database was empty before this check, so each stored row is a new one and the row
        // count is the number the notice must give.
        checkNotices(*run, int(rows.size()));
    }

    void secondCheckMarksTheSameItemsSeen()
    {
        AlertFields fields;
        fields.name = kName;
        fields.keywords = QStringLiteral("lot");
        // Anytime, so the window drops nothing. That is what allows the stored ids to be compared
        // with all the ids of the second answer further down.
        fields.timeWindow = 6;
        const qint32 alertId = insertAlert(fields);
        const auto first = runCheck(alertId, fields.keywords);
        const QMap<QString, StoredRow> before = rowsOf(alertId);
        QVERIFY(!before.isEmpty());

        const auto second = runCheck(alertId, fields.keywords);
        // The tokens have to differ, or the comparison of each row's token below could not tell a
        // refreshed row from one left over from the first check.
        QVERIFY(second->item.runToken != first->item.runToken);
        const QMap<QString, StoredRow> after = rowsOf(alertId);
        // Everything the second answer holds is stored; nothing else is left.
        QCOMPARE(QSet<QString>(after.keyBegin(), after.keyEnd()), second->answer.ids());

        int carriedOver = 0;
        int fresh = 0;
        // All rows must carry the second token, whether just inserted or refreshed. Those the
        // first check did not know must be "new", the others "seen". For instance, with 100 rows
        // before, 97 of them found again and 3 others, carriedOver is 97 and fresh 3, and at least
        // 90 must carry over.
        for (const StoredRow& row : after) {
            QCOMPARE(row.runToken, second->item.runToken);
            const auto earlier = before.constFind(row.itemId);
            if (earlier == before.constEnd()) {
                QCOMPARE(row.status, QStringLiteral("new"));
                ++fresh;
                continue;
            }
            ++carriedOver;
            QCOMPARE(row.status, QStringLiteral("seen"));
            // A refresh changes price, bids, status and token only.
            QCOMPARE(row.localStartTime, earlier->localStartTime);
            QCOMPARE(row.localEndTime, earlier->localEndTime);
            QCOMPARE(row.title, earlier->title);
            QCOMPARE(row.picture, earlier->picture);
            // Using the pointer directly is fine here, as the ids of the rows were found equal to
            // those of the answer above.
            QCOMPARE(row.price, second->answer.item(row.itemId)->price);
        }
        // A second later the marketplace is nearly the same.
        QVERIFY2(carriedOver >= before.size() * 9 / 10, qPrintable(QString::number(carriedOver)));
        // Only the fresh rows may be announced; refreshed ones are no news, and with none fresh
        // there must be no announcement.
        checkNotices(*second, fresh);
    }

    // Code 11 stands for a signature that does not fit the request, whichever side was changed:
    // the signature, the key or another signed value such as the page size. Code 10 is the answer
    // when there is no signature at all.
    void refusedSignatureTakesTheErrorPath_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("leaveOut");
        QTest::addColumn<QString>("code");
        QTest::newRow("signature altered")
            << QStringLiteral("securityHash") << QString(40, u'0') << false << QStringLiteral("11");
        QTest::newRow("key altered after signing")
            << QStringLiteral("securityKey") << QStringLiteral("3000001") << false << QStringLiteral("11");
        QTest::newRow("page size altered")
            << QStringLiteral("maxEntries") << QStringLiteral("50") << false << QStringLiteral("11");
        QTest::newRow("signature left out")
            << QStringLiteral("securityHash") << QString() << true << QStringLiteral("10");
    }

    void refusedSignatureTakesTheErrorPath()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, leaveOut);
        QFETCH(QString, code);
        AlertFields fields;
        fields.name = kName;
        fields.keywords = QStringLiteral("lot");
        fields.timeWindow = 6;
        const qint32 alertId = insertAlert(fields);
        // A good check comes first so that there are rows to lose. On an empty database the later
        // claim that nothing was changed would hold for the wrong reason.
        const auto stored = runCheck(alertId, fields.keywords);
        const QMap<QString, StoredRow> before = rowsOf(alertId);
        QVERIFY(!before.isEmpty());
        const int reportsBefore = int(m_service->requestsTo(kErrorPath).size());

        // The key must be in the unaltered address; otherwise withKey() would change nothing and
        // the request would go out valid.
        QVERIFY(!valueOf(stored->request.url, key).isEmpty());
        const auto refused = runCheck(alertId, fields.keywords,
                                      [&](const QString& url) { return withKey(url, key, value, leaveOut); });
        QCOMPARE(valueOf(refused->request.url, key), value);
        QVERIFY2(refused->answer.error, qPrintable(refused->response.left(400)));
        QCOMPARE(refused->answer.errorCode, code);

        // The error notice, nothing stored, updated or swept.
        QCOMPARE(refused->session.notices.size(), 1);
        const QString notice = refused->session.notices.first();
        // The four values go into a single arg() call, which fills all places in one pass, so a
        // percent sign in the service's message cannot be taken for a place marker. The message is
        // expected HTML-escaped, the name as it stands.
        QVERIFY2(notice.contains(
                     QStringLiteral("Error: %1 (%2)</font></b><br>Severity: %3<br>Details: %4<br>")
                         .arg(kName, code, refused->answer.severity, refused->answer.longMessage.toHtmlEscaped())),
                 qPrintable(notice));
        QVERIFY(notice.contains(QStringLiteral("<ahref=\"%1\">here</a>").arg(alertId)));
        // No further status means that the check turned back before it tidied the database or
        // compared auctions.
        QCOMPARE(refused->session.statuses, QStringList{QStringLiteral("Processing data...")});
        const QMap<QString, StoredRow> after = rowsOf(alertId);
        QCOMPARE(after.keys(), before.keys());
        for (const StoredRow& row : after) {
            // The old token and the status "new" together show that the rows were not touched: a
            // refresh would have changed both, as secondCheckMarksTheSameItemsSeen() shows.
            QCOMPARE(row.runToken, stored->item.runToken);
            QCOMPARE(row.status, QStringLiteral("new"));
        }

        // The report went out once, with the installation and the code, and arrived.
        QCOMPARE(refused->session.fetched.size(), 2);
        const QString report = refused->session.fetched.last();
        // The id is turned into UTF-8, then base64, then percent-encoded, because base64 can
        // contain plus, slash and equals signs, which have a meaning of their own in a query; an
        // equals sign becomes %3D.
        QCOMPARE(report, QStringLiteral("http://") + m_service->host() + kErrorPath + QStringLiteral("?t=")
                             + QString::fromLatin1(
                                 QUrl::toPercentEncoding(QString::fromLatin1(installationId().toUtf8().toBase64())))
                             + QStringLiteral("&c=") + code);
        // The log line reaches the test through the child's standard output, which can lag behind
        // the finished fetch, so the count is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_service->requestsTo(kErrorPath).size()), reportsBefore + 1, 10000);
        const QString logged = m_service->requestsTo(kErrorPath).last();
        // The log holds the request target without scheme and host, so the expected text starts at
        // the path. The 200 that follows shows that the service accepted the report.
        QVERIFY2(logged.contains(report.mid(report.indexOf(kErrorPath)) + QStringLiteral(" 200 ")), qPrintable(logged));
    }

    // The same road in bridge mode: the service asks a stand-in of the live
    // marketplace, and the program, unchanged, stores what it maps.
    void bridgeModeStoresTheLiveMarketplacesItems()
    {
        service::test::BrowseStandIn standIn;
        standIn.expectedBasic = "Basic " + QByteArray("Quorvel-PRD-id:PRD-secret-key").toBase64();
        QVERIFY(standIn.start() > 0);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Builds one fixed-price listing in the marketplace's own form. The age in minutes is
        // counted back from a single moment taken once, so the four lots keep their distances from
        // each other.
        const auto item = [&now](const char* id, const char* title, int minutesAgo, const char* picture) {
            QJsonObject listing{
                {QStringLiteral("itemId"), QStringLiteral("v1|%1|0").arg(QLatin1String(id))},
                {QStringLiteral("title"), QLatin1String(title)},
                {QStringLiteral("price"), QJsonObject{{QStringLiteral("value"), QStringLiteral("80.00")},
                                                      {QStringLiteral("currency"), QStringLiteral("USD")}}},
                {QStringLiteral("buyingOptions"), QJsonArray{QStringLiteral("FIXED_PRICE")}},
                {QStringLiteral("itemWebUrl"), QStringLiteral("https://www.ebay.com/itm/") + QLatin1String(id)},
                {QStringLiteral("itemCreationDate"), now.addSecs(-60 * minutesAgo).toString(Qt::ISODateWithMs)}};
            // An empty picture text leaves the image key out altogether, the way a listing without
            // a picture is represented here, instead of sending an empty address.
            if (*picture)
                listing.insert(QStringLiteral("image"),
                               QJsonObject{{QStringLiteral("imageUrl"), QLatin1String(picture)}});
            return listing;
        };
        const QByteArray page =
            QJsonDocument(QJsonObject{{QStringLiteral("total"), 4},
                                      {QStringLiteral("itemSummaries"),
                                       QJsonArray{item("120000000001", "Wholesale lot 50 lamps <new> & boxed", 10,
                                                       "https://i.ebayimg.com/images/g/x1/s-l225.jpg"),
                                                  item("120000000002", "Wholesale lot lamps, renewing", 20, ""),
                                                  item("120000000003", "Wholesale lot lamps listed long ago", 300, ""),
                                                  item("120000000004", "Wholesale lot lamps price list", 10, "")}}})
                .toJson();
        standIn.searchReply = [page](const service::test::BrowseStandIn::Asked&) {
            return service::test::StandInReply{200, page, 0};
        };
        const Bridge bridge(standIn, m_service->host());
        QVERIFY2(bridge.listening(), qPrintable(bridge.why()));

        // Buy It Now listed within the hour, PayPal asked (and left out).
        AlertFields fields;
        fields.name = kName;
        fields.keywords = QStringLiteral("lamps");
        fields.searchType = kBuyItNow;
        fields.timeWindow = 3;
        fields.paypalOnly = true;
        const qint32 alertId = insertAlert(fields);
        const auto run = runCheck(alertId, fields.keywords);
        QVERIFY2(run->answer.readable && !run->answer.error, qPrintable(run->response.left(400)));

        const QList<service::test::BrowseStandIn::Asked> asked = standIn.searches();
        // Exactly one search for one check; the address, filter and sort order below are those of
        // that search. The filter holds nothing but the buying option, which shows that the PayPal
        // wish was not passed on.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
                 QStringLiteral("wholesale lot lamps"));
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded),
                 QStringLiteral("buyingOptions:{FIXED_PRICE}"));
        QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("sort")), QStringLiteral("newlyListed"));
        QCOMPARE(asked.first().marketplace, QByteArray("EBAY_US"));

        // The one with "list" in its title is dropped by the service, the one
        // listed five hours ago by the program's window.
        const QMap<QString, StoredRow> rows = rowsOf(alertId);
        // A map's keys come sorted, so the expected ids are in ascending order and rows.first() is
        // the lot ending in 1. The third lot is 300 minutes old, 18000 seconds against a window of
        // one hour.
        QCOMPARE(rows.keys(), (QStringList{QStringLiteral("120000000001"), QStringLiteral("120000000002")}));
        const StoredRow& lamps = rows.first();
        QCOMPARE(lamps.title, QStringLiteral("Wholesale lot 50 lamps <new> & boxed"));
        QCOMPARE(lamps.pageAddress, QStringLiteral("https://www.ebay.com/itm/120000000001"));
        QCOMPARE(lamps.picture, QStringLiteral("i.ebayimg.com/images/g/x1/s-l225.jpg"));
        QCOMPARE(lamps.price, QStringLiteral("80.00"));
        // A fixed-price lot has a single price in the listing, and it is stored both as the price
        // and as the Buy It Now price. The listing names no bid count, which is stored as 0.
        QCOMPARE(lamps.buyItNowPrice, QStringLiteral("80.00"));
        QCOMPARE(lamps.currency, QStringLiteral("USD"));
        QCOMPARE(lamps.bidCount, QStringLiteral("0"));
        QCOMPARE(lamps.status, QStringLiteral("new"));
        for (const StoredRow& row : rows)
            QVERIFY2(isLocalTimeText(row.localStartTime) && isLocalTimeText(row.localEndTime),
                     qPrintable(row.localEndTime));
        checkNotices(*run, 2);

        // The marketplace's refusal reaches the user as the error notice.
        standIn.searchReply = [](const service::test::BrowseStandIn::Asked&) {
            return service::test::StandInReply{400, service::test::browseFixture("error_400.json"), 0};
        };
        // Other keywords than before, because the service shares an answer for a minute: the same
        // words could be answered from the earlier page without the refusal being asked for.
        const auto refused = runCheck(alertId, QStringLiteral("bulbs"));
        QVERIFY(refused->answer.error);
        QCOMPARE(refused->answer.errorCode, QStringLiteral("12001"));
        QCOMPARE(refused->session.notices.size(), 1);
        QVERIFY2(refused->session.notices.first().contains(QStringLiteral("must have a valid 'q', 'category_ids'")),
                 qPrintable(refused->session.notices.first()));
        // An error must leave the stored rows in place; the ids are the same as after the good
        // check.
        QCOMPARE(rowsOf(alertId).keys(), rows.keys());

        // A filter the marketplace ignored (a warning in its 200 answer)
        // reaches the user as the error notice too, not as unlimited items.
        standIn.searchReply = [page](const service::test::BrowseStandIn::Asked&) {
            return service::test::StandInReply{200, page, 0};
        };
        standIn.refusedFilterValues = {QStringLiteral("buyingOptions")};
        // New words once more, so that the marketplace is really asked. The page itself is the
        // good one again; the refused filter alone must turn the answer into an error.
        const auto widened = runCheck(alertId, QStringLiteral("shades"));
        QVERIFY(widened->answer.error);
        QCOMPARE(widened->answer.errorCode, QStringLiteral("12002"));
        QCOMPARE(widened->session.notices.size(), 1);
        QVERIFY2(widened->session.notices.first().contains(QStringLiteral("did not apply this alert's listing type")),
                 qPrintable(widened->session.notices.first()));
        QCOMPARE(rowsOf(alertId).keys(), rows.keys());
    }

    // The live marketplace takes an auction's Buy It Now away with its first
    // bid, and a lot may come back priced in another currency: the results
    // show the latest answer, and neither is told as a price drop.
    void liveMarketplacesFirstBidAndCurrencyAreNoDrops()
    {
        service::test::BrowseStandIn standIn;
        standIn.expectedBasic = "Basic " + QByteArray("Quorvel-PRD-id:PRD-secret-key").toBase64();
        QVERIFY(standIn.start() > 0);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto money = [](const char* value, const char* currency) {
            return QJsonObject{{QStringLiteral("value"), QLatin1String(value)},
                               {QStringLiteral("currency"), QLatin1String(currency)}};
        };
        // The answer's one item: its buying options and prices at this check.
        const auto pageWith = [&](const QJsonArray& options, const QJsonObject& prices, int bids) {
            QJsonObject listing{{QStringLiteral("itemId"), QStringLiteral("v1|130000000001|0")},
                                {QStringLiteral("title"), QStringLiteral("Wholesale lot lamps, auction")},
                                {QStringLiteral("buyingOptions"), options},
                                {QStringLiteral("bidCount"), bids},
                                {QStringLiteral("itemWebUrl"), QStringLiteral("https://www.ebay.com/itm/130000000001")},
                                {QStringLiteral("itemCreationDate"), now.addSecs(-3600).toString(Qt::ISODateWithMs)},
                                {QStringLiteral("itemEndDate"), now.addDays(2).toString(Qt::ISODateWithMs)}};
            // Only the prices handed in become keys of the listing. Leaving "price" out is how the
            // Buy It Now price disappears with the first bid.
            for (auto price = prices.begin(); price != prices.end(); ++price)
                listing.insert(price.key(), price.value());
            const QByteArray page = QJsonDocument(QJsonObject{{QStringLiteral("total"), 1},
                                                              {QStringLiteral("itemSummaries"), QJsonArray{listing}}})
                                        .toJson();
            standIn.searchReply = [page](const service::test::BrowseStandIn::Asked&) {
                return service::test::StandInReply{200, page, 0};
            };
        };
        const Bridge bridge(standIn, m_service->host());
        QVERIFY2(bridge.listening(), qPrintable(bridge.why()));
        AlertFields fields;
        fields.name = kName;
        fields.keywords = QStringLiteral("lamps");
        fields.timeWindow = 6; // anytime
        const qint32 alertId = insertAlert(fields);
        const QString id = QStringLiteral("130000000001");
        // The service shares an answer for a minute: each check asks in other words.
        auto checkAndRead = [&, asked = 0]() mutable {
            // One wording for each of the three checks, counted by the closure itself. A further
            // check would need another entry, as at() does not allow an index past the end.
            const QStringList words{QStringLiteral("lamps"), QStringLiteral("auction"),
                                    QStringLiteral("lamps auction")};
            // Price drops are switched on here. Without that, the empty notice lists below would
            // prove nothing.
            auto run = runCheck(alertId, words.at(asked++), {}, true);
            if (!run->answer.readable || run->answer.error)
                qWarning() << run->response.left(400);
            return run;
        };

        pageWith({QStringLiteral("AUCTION"), QStringLiteral("FIXED_PRICE")},
                 {{QStringLiteral("currentBidPrice"), money("10.00", "USD")},
                  {QStringLiteral("price"), money("45.00", "USD")}},
                 0);
        QCOMPARE(newItemNotices(*checkAndRead()).size(), 1);
        QCOMPARE(rowsOf(alertId).value(id).buyItNowPrice, QStringLiteral("45.00"));

        // The bid rises from 10.00 to 12.00 and the Buy It Now price goes from 45.00 to nothing. A
        // missing price must not be taken for a fall to zero, and the item is already known, so
        // there is nothing to announce.
        pageWith({QStringLiteral("AUCTION")}, {{QStringLiteral("currentBidPrice"), money("12.00", "USD")}}, 1);
        const auto firstBid = checkAndRead();
        QVERIFY2(firstBid->session.notices.isEmpty(), qPrintable(firstBid->session.notices.join(QLatin1Char('\n'))));
        StoredRow row = rowsOf(alertId).value(id);
        QCOMPARE(row.price, QStringLiteral("12.00"));
        // The old 45.00 must not linger: the stored price is emptied along with the answer.
        QCOMPARE(row.buyItNowPrice, QString());
        QCOMPARE(row.bidCount, QStringLiteral("1"));

        // The figure falls from 12.00 to 10.00, but from dollars to pounds, so the two cannot be
        // compared and no drop may be told. The row still has to take over the new figure and its
        // currency.
        pageWith({QStringLiteral("AUCTION")}, {{QStringLiteral("currentBidPrice"), money("10.00", "GBP")}}, 1);
        const auto otherCurrency = checkAndRead();
        QVERIFY2(otherCurrency->session.notices.isEmpty(),
                 qPrintable(otherCurrency->session.notices.join(QLatin1Char('\n'))));
        row = rowsOf(alertId).value(id);
        QCOMPARE(row.price, QStringLiteral("10.00"));
        QCOMPARE(row.currency, QStringLiteral("GBP"));
    }
};

QUORVEL_TEST_MAIN(ServiceRoundTripTest)
#include "tst_service_roundtrip.moc"
