// The bridge while the marketplace refuses it: a 429 storm is waited out as
// its Retry-After asks, other failures with a growing delay, a failing
// token endpoint is probed once at a time, one revocation costs one token
// for one instance or four, a token a header cannot carry never goes out,
// and the day's budget follows the marketplace's day. The stand-in answers
// as the marketplace's contract does; the clock is the test's.
#include "BrowseBridgeHarness.h"
#include "LocalSharedState.h"
#include "TempHome.h"

#include <QDateTime>
#include <QTest>
#include <optional>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Months count from 1 and the time is read as UTC, whatever the zone of the machine. The result is
// in milliseconds since the epoch, the unit of the test clock m_now.
qint64 utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

// Builds criteria for the tests that call startSearch on a marketplace of their own instead of
// going through search(). The text and its parsed form are set together so that they describe the
// same search.
SearchCriteria criteriaFor(const QString& keywords)
{
    SearchCriteria criteria;
    criteria.keywordText = keywords;
    criteria.keywords = KeywordQuery::parse(keywords);
    return criteria;
}

} // namespace

class BrowseResilienceTest : public QObject, protected BrowseBridgeHarness
{
    Q_OBJECT

    // A search of its own each time, so that no shared answer hides a call.
    int m_searchNumber = 0;

    QDomDocument searchAnother() { return search(signedKeys(QStringLiteral("lot%1").arg(++m_searchNumber))); }

private slots:
    // Qt Test calls this before each test function and again for each data row, so holds, tokens
    // and spent budget never carry over from one case to the next. cleanup() runs afterwards even
    // when a check has failed.
    void init()
    {
        m_searchNumber = 0;
        startStandInAndBridge();
    }
    void cleanup() { stopAll(); }

    void aRateLimitHoldsTheCallsForItsRetryAfter()
    {
        m_standIn->rateLimitedWithRetryAfter = QByteArray("30");
        const QDomDocument limited = searchAnother();
        QCOMPARE(text(limited, "ErrorCode"), QStringLiteral("2001"));
        QVERIFY2(text(limited, "LongMessage").contains(QStringLiteral("request limit has been reached")),
                 qPrintable(text(limited, "LongMessage")));
        QCOMPARE(m_standIn->searches().size(), 1);
        QCOMPARE(m_log.filter(QStringLiteral("marketplace-backoff calls held for 30 s")).size(), 1);

        // Within the 30 s: answered at once, no call, no budget spent.
        m_now += 10 * 1000;
        for (int i = 0; i < 5; ++i) {
            const QDomDocument held = searchAnother();
            QCOMPARE(text(held, "ErrorCode"), QStringLiteral("24"));
            // 10 of the 30 seconds have passed, so 20 remain. The clock stands still during the
            // loop, which makes the figure the same for each of the five searches.
            QVERIFY2(text(held, "LongMessage").contains(QStringLiteral("for 20 s more")),
                     qPrintable(text(held, "LongMessage")));
        }
        QCOMPARE(m_standIn->searches().size(), 1);
        // Only the refused first call counts against the day; the five held ones cost nothing.
        QCOMPARE(m_market->client().callsToday(), 1);

        // Then one call probes, and is refused again: 30 s more.
        m_now += 20 * 1000;
        // The clock now stands exactly 30 s after the refusal, and the hold is already over at
        // that moment. The refused probe starts a new hold, which the next search meets at once.
        QCOMPARE(text(searchAnother(), "ErrorCode"), QStringLiteral("2001"));
        QCOMPARE(text(searchAnother(), "ErrorCode"), QStringLiteral("24"));
        QCOMPARE(m_standIn->searches().size(), 2);

        // The marketplace answers again: the probe succeeds and every
        // search calls again.
        m_standIn->rateLimitedWithRetryAfter.reset();
        m_now += 30 * 1000;
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        // Two refused calls and three successful ones. A hold left standing after the successful
        // probe would have kept the last two from going out.
        QCOMPARE(m_standIn->searches().size(), 5);
    }

    // The code shows where the error was read from: 2003 is taken from the body of the 500, while
    // the 503 carries plain HTML without an error entry and gets the bridge's own 21.
    void otherFailuresHoldTheCallsLongerEachTime_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("429 without Retry-After") << 429 << "2001";
        QTest::newRow("503") << 503 << "21";
        QTest::newRow("500 with the contract's body") << 500 << "2003";
    }

    void otherFailuresHoldTheCallsLongerEachTime()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        m_standIn->searchReply = [status](const BrowseStandIn::Asked&) {
            if (status == 429)
                return tooManyRequests({});
            if (status == 500)
                return browseRefusal(500, browseErrorEntry(2003, QStringLiteral("APPLICATION"),
                                                           QStringLiteral("Internal error"),
                                                           QStringLiteral("There was a problem with an eBay internal "
                                                                          "system or process.")));
            return StandInReply{status, QByteArray("<html>Service Unavailable</html>"), 0};
        };
        // The longest hold possible after the first failure. It doubles with each failure in a
        // row, so the fifth round runs with 16 times the first delay.
        qint64 ceiling = BrowseBackoff::kFirstDelayMs;
        for (int failure = 1; failure <= 5; ++failure) {
            QCOMPARE(text(searchAnother(), "ErrorCode"), code);
            QCOMPARE(m_standIn->searches().size(), failure);
            // Held for at least half of the ceiling, at most all of it.
            m_now += ceiling / 2 - 1;
            // One millisecond short of half the ceiling the hold must still stand, however short
            // the delay turned out within its allowed range.
            QCOMPARE(text(searchAnother(), "ErrorCode"), QStringLiteral("24"));
            QCOMPARE(m_standIn->searches().size(), failure);
            // Completes the step to exactly one ceiling since the failure, also when halving
            // rounds down: with a ceiling of 1000 the steps are 499 and 501. By then any allowed
            // delay is over, so the next round's search goes out.
            m_now += ceiling - ceiling / 2 + 1;
            ceiling *= 2;
        }
        m_standIn->searchReply = [](const BrowseStandIn::Asked&) {
            return StandInReply{200, browseFixture("search_page.json"), 0};
        };
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        // The second success comes without moving the clock, so the first one must have ended the
        // hold altogether.
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
    }

    void aRefusalOfTheSearchItselfHoldsNothing()
    {
        // A top-level category without keywords is refused (409); the
        // marketplace answered, so other searches go on.
        QueryKeys keys = signedKeys(QStringLiteral("-list"));
        keys.insert(QStringLiteral("categoryID"), QStringLiteral("267"));
        QCOMPARE(text(search(keys), "ErrorCode"), QStringLiteral("12013"));
        // The clock hasn't moved since the refusal, so a hold would show here as code 24.
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->searches().size(), 2);
    }

    void aFailingTokenEndpointIsProbedOnceAtATime()
    {
        bool failing = true;
        m_standIn->tokenFailure = [&failing](const BrowseStandIn::Asked&) -> std::optional<StandInReply> {
            if (!failing)
                return std::nullopt;
            return StandInReply{500, R"({"error":"server_error","error_description":"internal error"})", 0};
        };
        const QDomDocument refused = searchAnother();
        QCOMPARE(text(refused, "ErrorCode"), QStringLiteral("23"));
        QVERIFY2(text(refused, "LongMessage").contains(QStringLiteral("did not grant the service a token (status 500")),
                 qPrintable(text(refused, "LongMessage")));
        QCOMPARE(m_standIn->tokenRequests().size(), 1);

        // Twenty searches while it is left alone: not one token request.
        for (int i = 0; i < 20; ++i) {
            const QDomDocument held = searchAnother();
            // Unlike held searches, which answer 24, a search without a token keeps code 23 both
            // for the refusal and for the wait after it; only the message tells them apart.
            QCOMPARE(text(held, "ErrorCode"), QStringLiteral("23"));
            QVERIFY2(text(held, "LongMessage").contains(QStringLiteral("asks for a token again in")),
                     qPrintable(text(held, "LongMessage")));
        }
        QCOMPARE(m_standIn->tokenRequests().size(), 1);
        QVERIFY(m_standIn->searches().isEmpty());

        // Its delay passed: one probe, still refused, and a longer delay.
        m_now += BrowseBackoff::kFirstDelayMs;
        searchAnother();
        QCOMPARE(m_standIn->tokenRequests().size(), 2);
        // After the second failure the ceiling is twice the first delay and the hold lasts at
        // least half of it, so one millisecond less than the first delay is surely still within
        // it.
        m_now += BrowseBackoff::kFirstDelayMs - 1;
        searchAnother();
        QCOMPARE(m_standIn->tokenRequests().size(), 2);

        // The endpoint grants tokens again: the next probe takes one.
        failing = false;
        // Together with the step before, this makes exactly twice the first delay, the longest the
        // second hold can last.
        m_now += BrowseBackoff::kFirstDelayMs + 1;
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        // Two refused requests and one granted. The second successful search reuses the token, so
        // it adds no request.
        QCOMPARE(m_standIn->tokenRequests().size(), 3);
        QCOMPARE(m_standIn->tokensIssued, 1);
    }

    void oneRevocationCostsOneToken_data()
    {
        QTest::addColumn<int>("instances");
        QTest::newRow("one instance") << 1;
        QTest::newRow("four instances sharing their state") << 4;
    }

    void oneRevocationCostsOneToken()
    {
        QFETCH(int, instances);
        // One state object given to each of the instances stands for what separate services would
        // share. Without it each instance would have to fetch a token of its own and the counts
        // below would not hold.
        const auto shared = std::make_shared<LocalSharedState>([this] { return m_now; });
        std::vector<std::unique_ptr<BrowseMarketplace>> markets;
        for (int i = 0; i < instances; ++i) {
            BrowseClient::Settings client;
            client.apiBase = client.authBase = QUrl(m_standIn->base());
            client.credentials = {kClientId, kClientSecret};
            client.sharedState = shared;
            markets.push_back(
                std::make_unique<BrowseMarketplace>(client, BrowseMarketplace::Settings(), [this] { return m_now; }));
        }
        int answered = 0;
        int succeeded = 0;
        // Starts a search without waiting for it. The callback counts answers and successes
        // separately, so the waits below end on failures too and the success count can then be
        // checked on its own.
        const auto searchOn = [&](BrowseMarketplace& market, const QString& keywords) {
            market.startSearch(criteriaFor(keywords), m_now, [&](const SearchResult& result) {
                ++answered;
                succeeded += result.error ? 0 : 1;
            });
        };
        for (auto& market : markets)
            searchOn(*market, QStringLiteral("phone first"));
        QTRY_COMPARE(answered, instances);
        QCOMPARE(m_standIn->tokensIssued, 1);

        // Revoked while each instance has ten calls to make with it; the
        // refusals come back one by one, most after the new token is there.
        m_standIn->validTokens.clear();
        // Spreads out the refusals of the old token, 25 ms more for each: the tenth comes after
        // 250 ms. A late one must not be taken for a refusal of the new token, or it would cost
        // another.
        m_standIn->staleTokenDelayMs = [](int refusal) { return 25 * refusal; };
        answered = 0;
        succeeded = 0;
        for (int i = 0; i < instances; ++i) {
            for (int call = 0; call < 10; ++call)
                searchOn(*markets.at(size_t(i)), QStringLiteral("phone %1x%2").arg(i).arg(call));
        }
        // The spread refusals and up to 40 repeated calls get 20 s in place of the 5 s that
        // QTRY_COMPARE waits by default.
        QTRY_COMPARE_WITH_TIMEOUT(answered, 10 * instances, 20000);
        QCOMPARE(succeeded, 10 * instances);
        // The first token and a single replacement, for one instance as for four. That the
        // searches all succeeded shows that the refused calls were repeated with the new token.
        QCOMPARE(m_standIn->tokensIssued, 2);
    }

    void aTokenAHeaderCannotCarryIsNeverSent_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("CR LF and a header") << QStringLiteral("token\r\nX-Injected: yes");
        QTest::newRow("LF alone") << QStringLiteral("token\nX-Injected: yes");
        QTest::newRow("CR alone") << QStringLiteral("token\rX");
        QTest::newRow("a blank") << QStringLiteral("token one");
        QTest::newRow("a control character") << QStringLiteral("token\x01");
        // The length is given because the string holds a NUL in the middle; without it the text
        // would end after "tok" and the row would test an ordinary token.
        QTest::newRow("NUL") << QString::fromUtf16(u"tok\u0000en", 6);
        QTest::newRow("not ASCII") << QStringLiteral("tok\u00e9n");
        QTest::newRow("DEL") << QStringLiteral("token\x7f");
    }

    void aTokenAHeaderCannotCarryIsNeverSent()
    {
        QFETCH(QString, token);
        // Only the first token is unusable; later requests get token-2, which shows below that the
        // bridge fetched a new one and didn't keep the first.
        m_standIn->tokenText = [token](int number) { return number == 1 ? token : QStringLiteral("token-2"); };
        const QDomDocument refused = searchAnother();
        QCOMPARE(text(refused, "Ack"), QStringLiteral("Failure"));
        QVERIFY2(text(refused, "LongMessage").contains(QStringLiteral("a request header cannot carry")),
                 qPrintable(text(refused, "LongMessage")));
        QVERIFY(m_standIn->searches().isEmpty());
        // Once the token endpoint's delay has passed, a sound token serves.
        m_now += BrowseBackoff::kFirstDelayMs;
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->searches().last().authorization, QByteArray("Bearer token-2"));
        for (const BrowseStandIn::Asked& asked : m_standIn->asked)
            QVERIFY(!asked.authorization.contains('\r') && !asked.authorization.contains('\n'));
    }

    void aSharedTokenAHeaderCannotCarryIsNotTaken()
    {
        const auto shared = std::make_shared<LocalSharedState>([this] { return m_now; });
        // The stored token is good for another hour by the test clock, so its expiry can't be why
        // it is passed over; only its line break can.
        shared->keepToken({QByteArray("stored\r\nX-Injected: yes"), m_now + 3600 * 1000});
        BrowseClient::Settings client;
        client.apiBase = client.authBase = QUrl(m_standIn->base());
        client.credentials = {kClientId, kClientSecret};
        client.sharedState = shared;
        BrowseMarketplace market(client, {}, [this] { return m_now; });
        std::optional<SearchResult> result;
        market.startSearch(criteriaFor(QStringLiteral("phone")), m_now,
                           [&](const SearchResult& searched) { result = searched; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->error);
        QCOMPARE(m_standIn->searches().last().authorization, QByteArray("Bearer token-1"));
    }

    void theDaysBudgetEndsAtPacificMidnight_data()
    {
        QTest::addColumn<qint64>("midnight");
        // Pacific time is 8 hours behind UTC on this date and 7 hours behind in the summer row, so
        // a fixed offset would fail one of the two.
        QTest::newRow("standard time, 08:00 UTC") << utc(2024, 3, 1, 8, 0);
        QTest::newRow("summer time, 07:00 UTC") << utc(2024, 7, 1, 7, 0);
    }

    void theDaysBudgetEndsAtPacificMidnight()
    {
        QFETCH(qint64, midnight);
        // Replaces the bridge from init() with one whose budget for the day a single search uses
        // up.
        startBridge({1, 5000, 5, kClientSecret});
        // In standard time this is 03:00 UTC, or 19:00 Pacific on the day before. It lies on the
        // same UTC day as the midnight tested, so a budget renewed at midnight UTC would still be
        // spent at the last step.
        m_now = midnight - 5 * kHour;
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        // Past midnight UTC, still the same day for the marketplace.
        m_now = midnight - 60 * 1000;
        const QDomDocument spent = searchAnother();
        QCOMPARE(text(spent, "ErrorCode"), QStringLiteral("22"));
        QVERIFY2(text(spent, "LongMessage").contains(QStringLiteral("resume at midnight Pacific time")),
                 qPrintable(text(spent, "LongMessage")));
        // The exact moment of midnight already belongs to the new day. The count of two below
        // shows that the search refused a minute earlier never reached the marketplace.
        m_now = midnight;
        QCOMPARE(text(searchAnother(), "Ack"), QStringLiteral("Success"));
        QCOMPARE(m_standIn->searches().size(), 2);
    }
};

QUORVEL_TEST_MAIN(BrowseResilienceTest)
#include "tst_service_browse_resilience.moc"
