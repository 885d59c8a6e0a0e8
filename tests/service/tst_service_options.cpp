// The command line of the service and the marketplace clock it chooses.
#include "ServiceClock.h"
#include "ServiceOptions.h"
#include "TempHome.h"

#include <QTest>

using namespace quorvel::service;

// Qt Test runs the slot ending in _data first and then the slot of the same name once for each
// row. The option tests hand a whole command line to parseServiceOptions() and look at the
// outcome; the clock tests drive scaledClock() with a time they set themselves, so nothing here
// waits for real time to pass.
class ServiceOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin both sides of the upper bound (10000 passes, 10001 does not) and show that a
    // speed below real time is refused. The speed of a refused row is a filler that is not
    // compared.
    void speedOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("speed");
        QTest::newRow("default") << QStringList{} << true << 1.0;
        QTest::newRow("an hour a minute")
            << QStringList{QStringLiteral("--speed"), QStringLiteral("60")} << true << 60.0;
        // The form with an equals sign arrives as a single argument, unlike the other rows, which
        // pass the value separately.
        QTest::newRow("fraction") << QStringList{QStringLiteral("--speed=2.5")} << true << 2.5;
        QTest::newRow("largest") << QStringList{QStringLiteral("--speed"), QStringLiteral("10000")} << true << 10000.0;
        QTest::newRow("slower than real")
            << QStringList{QStringLiteral("--speed"), QStringLiteral("0.5")} << false << 0.0;
        QTest::newRow("too fast") << QStringList{QStringLiteral("--speed"), QStringLiteral("10001")} << false << 0.0;
        QTest::newRow("not a number") << QStringList{QStringLiteral("--speed"), QStringLiteral("fast")} << false << 0.0;
        QTest::newRow("no value") << QStringList{QStringLiteral("--speed")} << false << 0.0;
    }

    void speedOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QFETCH(double, speed);
        // The parser expects the program name first, as in argv.
        arguments.prepend(QStringLiteral("quorvel-service"));
        const OptionsOutcome outcome = parseServiceOptions(arguments);
        // Options must be present exactly when the outcome has not failed, so both are compared
        // against the same column.
        QCOMPARE(outcome.options.has_value(), accepted);
        QCOMPARE(outcome.failed, !accepted);
        // The row without a value has just two arguments, program name and option, and so is
        // excused from the check of the message. For the other refused rows the message must name
        // the option.
        if (accepted)
            QCOMPARE(outcome.options->speed, speed);
        else if (arguments.size() > 2)
            QVERIFY2(outcome.message.contains(QStringLiteral("--speed")), qPrintable(outcome.message));
    }

    // The second column serves two purposes: an empty text means that the row is accepted, and any
    // other text must appear in the error message. Each refused row has one wrong option, so the
    // message can be tied to it.
    void bridgeOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("wrong"); // empty: accepted
        QTest::newRow("defaults") << QStringList{} << QString();
        // The numbers differ from the defaults (20 calls a day against 5000, 3 a search against 5,
        // 5 seconds against 20), so an option that was read but not stored would show.
        QTest::newRow("bridge with its stand-in") << QStringList{"--marketplace",
                                                                 "browse",
                                                                 "--browse-api",
                                                                 "http://127.0.0.1:9/",
                                                                 "--browse-auth",
                                                                 "http://127.0.0.1:9",
                                                                 "--browse-daily-calls",
                                                                 "20",
                                                                 "--browse-calls-per-search",
                                                                 "3",
                                                                 "--browse-timeout",
                                                                 "5",
                                                                 "--browse-cache",
                                                                 "/tmp/x",
                                                                 "--browse-credentials",
                                                                 "keys"}
                                                  << QString();
        QTest::newRow("unknown marketplace") << QStringList{"--marketplace", "live"} << "--marketplace";
        // This has an accepted scheme but nothing to connect to, so checking the scheme alone
        // would let it through.
        QTest::newRow("address without a host") << QStringList{"--browse-api", "https://"} << "--browse-api";
        QTest::newRow("address of another kind")
            << QStringList{"--browse-auth", "ftp://example.com"} << "--browse-auth";
        // Zero lies just under the smallest useful count; the next row, 51 calls a search, tries
        // the other end of a range.
        QTest::newRow("no calls a day") << QStringList{"--browse-daily-calls", "0"} << "--browse-daily-calls";
        QTest::newRow("too many calls a search")
            << QStringList{"--browse-calls-per-search", "51"} << "--browse-calls-per-search";
        QTest::newRow("time-out not a number") << QStringList{"--browse-timeout", "soon"} << "--browse-timeout";
    }

    // Accepted rows are told apart by whether they have arguments: none means the defaults,
    // otherwise the fixed values at the end are expected. Another accepted row in the table would
    // need a branch of its own here.
    void bridgeOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, wrong);
        const OptionsOutcome outcome = parseServiceOptions(QStringList{QStringLiteral("quorvel-service")} + arguments);
        QCOMPARE(outcome.failed, !wrong.isEmpty());
        if (!wrong.isEmpty()) {
            QVERIFY2(outcome.message.contains(wrong), qPrintable(outcome.message));
            // A refused row stops here, because there are no options to dereference below.
            return;
        }
        const ServiceOptions& o = *outcome.options;
        if (arguments.isEmpty()) {
            QCOMPARE(o.marketplace, QStringLiteral("simulated"));
            QCOMPARE(o.browseApi, QUrl(QStringLiteral("https://api.ebay.com")));
            QCOMPARE(o.browseDailyCalls, 5000);
            QCOMPARE(o.browseCallsPerSearch, 5);
            QCOMPARE(o.browseTimeoutSeconds, 20);
            return;
        }
        QCOMPARE(o.marketplace, QStringLiteral("browse"));
        // The trailing slash counts: QUrl treats an address with the path "/" and one with an
        // empty path as different. The two comparisons therefore show that both addresses are kept
        // as they were given.
        QCOMPARE(o.browseApi, QUrl(QStringLiteral("http://127.0.0.1:9/")));
        QCOMPARE(o.browseAuth, QUrl(QStringLiteral("http://127.0.0.1:9")));
        QCOMPARE(o.browseDailyCalls, 20);
        QCOMPARE(o.browseCallsPerSearch, 3);
        QCOMPARE(o.browseTimeoutSeconds, 5);
        QCOMPARE(o.browseCache, QStringLiteral("/tmp/x"));
        QCOMPARE(o.browseCredentials, QStringLiteral("keys"));
    }

    // Host, port and database matter for accepted rows only; refused rows fill them with an empty
    // text and zeros. The text in "wrong" is a part of the message that points to the particular
    // reason, not always the option's name.
    void sharedStateOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("wrong"); // empty: accepted
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("database");
        // Shared state is refused with the simulated marketplace, as a later row shows. The other
        // rows start with this pair so that they pass or fail for their own reason.
        const QStringList browse{"--marketplace", "browse"};
        QTest::newRow("host, port and database") << browse + QStringList{"--shared-state", "rediss://10.0.0.5:6380/2"}
                                                 << QString() << "10.0.0.5" << 6380 << 2;
        // With neither port nor path in the address, the port becomes 6379 and the database 0.
        QTest::newRow("the usual port and database")
            << browse + QStringList{"--shared-state", "rediss://cache.lan"} << QString() << "cache.lan" << 6379 << 0;
        QTest::newRow("with a password file")
            << browse + QStringList{"--shared-state", "rediss://cache.lan/", "--shared-state-password-file", "pw"}
            << QString() << "cache.lan" << 6379 << 0;
        QTest::newRow("with TLS files") << browse + QStringList{"--shared-state",          "rediss://cache.lan",
                                                                "--shared-state-ca",       "ca.pem",
                                                                "--shared-state-cert",     "me.pem",
                                                                "--shared-state-cert-key", "me.key"}
                                        << QString() << "cache.lan" << 6379 << 0;
        QTest::newRow("in the clear on this machine")
            << browse + QStringList{"--shared-state", "redis://127.0.0.1:7000"} << QString() << "127.0.0.1" << 7000
            << 0;
        QTest::newRow("in the clear to another machine")
            << browse + QStringList{"--shared-state", "redis://10.0.0.5"} << "TLS only" << QString() << 0 << 0;
        // Without the CA file this address would be allowed in the clear, so the refusal comes
        // from the TLS option, and the message points to the scheme that fits it.
        QTest::newRow("TLS files without TLS")
            << browse + QStringList{"--shared-state", "redis://localhost", "--shared-state-ca", "ca.pem"} << "rediss://"
            << QString() << 0 << 0;
        // The message must point to the password file instead, and the test also checks that it
        // does not repeat the password.
        QTest::newRow("password in the address")
            << browse + QStringList{"--shared-state", "rediss://:hunter2@cache.lan"} << "password-file" << QString()
            << 0 << 0;
        QTest::newRow("another scheme") << browse + QStringList{"--shared-state", "http://cache.lan:6379"}
                                        << "redis://HOST" << QString() << 0 << 0;
        // A stock Redis has 16 databases numbered from 0, so 16 is the first number past the end.
        QTest::newRow("no such database")
            << browse + QStringList{"--shared-state", "rediss://cache.lan/16"} << "database" << QString() << 0 << 0;
        QTest::newRow("the simulated marketplace")
            << QStringList{"--shared-state", "rediss://cache.lan"} << "--marketplace browse" << QString() << 0 << 0;
        QTest::newRow("a password file alone") << browse + QStringList{"--shared-state-password-file", "pw"}
                                               << "needs --shared-state" << QString() << 0 << 0;
        QTest::newRow("a token key alone")
            << browse + QStringList{"--shared-state-token-key", "key"} << "needs --shared-state" << QString() << 0 << 0;
        // 5 is below the range of 10 to 5000 that the message has to state.
        QTest::newRow("a step time too short")
            << browse + QStringList{"--shared-state", "redis://localhost", "--shared-state-timeout", "5"}
            << "10 to 5000" << QString() << 0 << 0;
    }

    void sharedStateOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, wrong);
        const OptionsOutcome outcome = parseServiceOptions(QStringList{QStringLiteral("quorvel-service")} + arguments);
        QCOMPARE(outcome.failed, !wrong.isEmpty());
        if (!wrong.isEmpty()) {
            QVERIFY2(outcome.message.contains(wrong), qPrintable(outcome.message));
            // Not even a refused address repeats its password.
            QVERIFY(!outcome.message.contains(QStringLiteral("hunter2")));
            return;
        }
        // Fetched after the refused rows have returned, since they hold only fillers for these
        // columns.
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, database);
        // Checked before the dereferences below, which need the optional to be filled.
        QVERIFY(outcome.options->sharedState);
        QCOMPARE(outcome.options->sharedState->host, host);
        // Converted because QCOMPARE wants both sides of one type and the column holds an int.
        QCOMPARE(int(outcome.options->sharedState->port), port);
        QCOMPARE(outcome.options->sharedState->database, database);
    }

    // The first and third rows are the same instant written in two ways, and the second is 250 ms
    // later, so its fraction must survive the parsing.
    void clockOrigin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("originMs"); // -1: refused
        QTest::newRow("UTC time") << "2024-03-01T12:00:00Z" << qint64(1709294400000);
        QTest::newRow("with milliseconds") << "2024-03-01T12:00:00.250Z" << qint64(1709294400250);
        QTest::newRow("Unix milliseconds") << "1709294400000" << qint64(1709294400000);
        // Without a zone the text would mean different instants on machines in different time
        // zones, and instances could not agree on an origin.
        QTest::newRow("a time of no zone") << "2024-03-01T12:00:00" << qint64(-1);
        QTest::newRow("not a time") << "noon" << qint64(-1);
    }

    // Instances given the same origin keep the same time at any speed.
    void clockOrigin()
    {
        QFETCH(QString, text);
        QFETCH(qint64, originMs);
        const OptionsOutcome outcome = parseServiceOptions(
            {"quorvel-service", "--speed", "100", "--clock-origin", text});
        // The origin of -1 marks a refused row, so its sign gives the expected outcome.
        QCOMPARE(outcome.failed, originMs < 0);
        if (originMs < 0)
            return;
        QCOMPARE(outcome.options->clockOrigin, std::optional<qint64>(originMs));
        // The lambdas below hold this variable by reference, so raising it moves both clocks at
        // once.
        qint64 real = originMs + 1000;
        // Created one second after the origin, while the second clock is created two seconds after
        // it. Both are read at two seconds, and 2000 ms at speed 100 gives 200000 ms for each.
        // Were the elapsed time counted from creation, the two would differ. The name is qualified
        // because this class has a member called scaledClock, which would hide the function.
        const MsClock early = quorvel::service::scaledClock(
            100, [&real] { return real; }, originMs);
        real += 1000;
        const MsClock late = quorvel::service::scaledClock(
            100, [&real] { return real; }, originMs);
        QCOMPARE(early(), late());
        QCOMPARE(late(), originMs + 200000);
    }

    void scaledClock_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<qint64>("realElapsed");
        QTest::addColumn<qint64>("marketElapsed");
        QTest::newRow("real time") << 1.0 << qint64(1500) << qint64(1500);
        QTest::newRow("at start") << 60.0 << qint64(0) << qint64(0);
        QTest::newRow("a second is a minute") << 60.0 << qint64(1000) << qint64(60000);
        // 3 ms at speed 2.5 make 7.5 ms, which must come out as 7 and not be rounded up to 8.
        QTest::newRow("fraction of a millisecond dropped") << 2.5 << qint64(3) << qint64(7);
        // 86400000 ms times 10000 is 864000000000, far beyond 32 bits, so the sum has to be done
        // in a wider type without losing a millisecond.
        QTest::newRow("a day at the largest speed") << 10000.0 << qint64(86400000) << qint64(864000000000);
    }

    // Leaves out the origin, so the clock has to begin at the real time of its creation.
    void scaledClock()
    {
        QFETCH(double, speed);
        QFETCH(qint64, realElapsed);
        QFETCH(qint64, marketElapsed);
        const qint64 start = 1709294400000; // 2024-03-01T12:00:00Z
        qint64 real = start;
        const MsClock clock = quorvel::service::scaledClock(speed, [&real] { return real; });
        // Read before real time moves, this shows that the speed applies to the elapsed time and
        // not to the absolute time.
        QCOMPARE(clock(), start);
        real = start + realElapsed;
        QCOMPARE(clock(), start + marketElapsed);
    }
};

QUORVEL_TEST_MAIN(ServiceOptionsTest)
#include "tst_service_options.moc"
