/*
 * Turns the command line into a checked ServiceOptions record, or into the text to print when
 * there is none. The options are declared, registered and parsed first; then their values are
 * converted one after another, and the first one that fails ends the work with its own message.
 * Default values are written as text on the options and pass through the same conversions and
 * limits as typed ones. Options that lean on another are checked after that one has been read.
 * File options are only kept as names.
 */
#include "ServiceOptions.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <tuple>

namespace quorvel::service {

namespace {

// The true at the end marks an error. Help text also comes back without options but with false
// there, so a caller can tell a bad command line from a wish for help.
OptionsOutcome fail(const QString& message)
{
    return {std::nullopt, message, true};
}

} // namespace

OptionsOutcome parseServiceOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in for the search service and the edition web server of Quorvel Alert: a simulated "
        "marketplace of wholesale lots, the category feed, error reports, update checks and the installer."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    // The default stands in three places, here as text, in the help line and as the member's
    // initial value in ServiceOptions, so a change has to reach them all. The other numeric
    // options with a default are alike.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one (default 8765)."),
                                  QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the simulated marketplace (default 20090131)."),
                                  QStringLiteral("number"), QStringLiteral("20090131"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("New listings a minute on each site, 0.01 to 10000 (default 2)."),
                                  QStringLiteral("per-minute"), QStringLiteral("2"));
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("The marketplace's clock runs this many times as fast as the real one, 1 to 10000 (default 1)."),
        QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption categories(
        QStringLiteral("categories"),
        QStringLiteral("Number of categories in the feed, 30 to 1000000 (default 20000)."), QStringLiteral("count"),
        QStringLiteral("20000"));
    // QUORVEL_VERSION has to be a string literal: it is joined to the text around it at compile
    // time, which keeps the help and the default in step. This option takes a value; it does not
    // print a version and stop.
    const QCommandLineOption version(
        QStringLiteral("version"),
        QStringLiteral("Newest version announced by the update check (default " QUORVEL_VERSION ")."),
        QStringLiteral("text"), QStringLiteral(QUORVEL_VERSION));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Notes announced with it."),
                                   QStringLiteral("text"), QStringLiteral("Bug fixes and small improvements."));
    const QCommandLineOption key(
        QStringLiteral("signing-key"),
        QStringLiteral("Ed25519 secret key (libsodium; raw or hex) that signs the installer's manifest."),
        QStringLiteral("file"));
    const QCommandLineOption installer(
        QStringLiteral("installer"), QStringLiteral("File served as the installer download."), QStringLiteral("file"));
    const QCommandLineOption ready(QStringLiteral("ready-file"), QStringLiteral("Write the port here once listening."),
                                   QStringLiteral("file"));
    const QCommandLineOption makeKey(
        QStringLiteral("make-key"),
        QStringLiteral("Write a new key pair (file and file.pub), print the public key in hex and stop."),
        QStringLiteral("file"));
    const QCommandLineOption marketplace(
        QStringLiteral("marketplace"),
        QStringLiteral("Where listings come from: simulated (default) or browse, the live marketplace's Browse API."),
        QStringLiteral("kind"), QStringLiteral("simulated"));
    const QCommandLineOption browseApi(
        QStringLiteral("browse-api"),
        QStringLiteral("Base address of the marketplace's APIs (default https://api.ebay.com)."), QStringLiteral("url"),
        QStringLiteral("https://api.ebay.com"));
    const QCommandLineOption browseAuth(
        QStringLiteral("browse-auth"),
        QStringLiteral("Base address of the token endpoint (default https://api.ebay.com)."), QStringLiteral("url"),
        QStringLiteral("https://api.ebay.com"));
    const QCommandLineOption browseCredentials(
        QStringLiteral("browse-credentials"),
        QStringLiteral("Owner-only file with client_id= and client_secret= lines (default: the "
                       "QUORVEL_BROWSE_CLIENT_ID and QUORVEL_BROWSE_CLIENT_SECRET variables)."),
        QStringLiteral("file"));
    const QCommandLineOption browseDaily(
        QStringLiteral("browse-daily-calls"),
        QStringLiteral("Marketplace calls allowed a day, 1 to 1000000 (default 5000)."), QStringLiteral("count"),
        QStringLiteral("5000"));
    const QCommandLineOption browsePerSearch(QStringLiteral("browse-calls-per-search"),
                                             QStringLiteral("Most calls one search may take, 1 to 50 (default 5)."),
                                             QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption browseTimeout(
        QStringLiteral("browse-timeout"), QStringLiteral("Seconds a marketplace call may take, 1 to 300 (default 20)."),
        QStringLiteral("seconds"), QStringLiteral("20"));
    const QCommandLineOption browseCache(
        QStringLiteral("browse-cache"),
        QStringLiteral(
            "Folder that keeps the marketplace's category feed between runs (default: the user's cache folder)."),
        QStringLiteral("folder"));
    const QCommandLineOption sharedState(
        QStringLiteral("shared-state"),
        QStringLiteral("Share answers, the day's budget, the token and first sightings with the other instances in "
                       "Redis at redis://HOST:PORT[/DB] (default: none, each instance alone)."),
        QStringLiteral("address"));
    const QCommandLineOption sharedPassword(QStringLiteral("shared-state-password-file"),
                                            QStringLiteral("Owner-only file holding the Redis password (default: the "
                                                           "QUORVEL_SHARED_STATE_PASSWORD variable, else none)."),
                                            QStringLiteral("file"));
    const QCommandLineOption clockOrigin(
        QStringLiteral("clock-origin"),
        QStringLiteral("The moment (UTC, as 2025-03-01T12:00:00Z or Unix milliseconds) from which the --speed clock "
                       "runs, the same for every instance (default: the start)."),
        QStringLiteral("time"));
    const QCommandLineOption sharedCa(QStringLiteral("shared-state-ca"),
                                      QStringLiteral("Certificates that may sign the Redis server's (rediss://; "
                                                     "default: the system's)."),
                                      QStringLiteral("file"));
    const QCommandLineOption sharedCert(
        QStringLiteral("shared-state-cert"),
        QStringLiteral("This instance's certificate for a Redis that asks for one (rediss://)."),
        QStringLiteral("file"));
    const QCommandLineOption sharedCertKey(QStringLiteral("shared-state-cert-key"),
                                           QStringLiteral("Owner-only file with the key of --shared-state-cert."),
                                           QStringLiteral("file"));
    const QCommandLineOption sharedTokenKey(
        QStringLiteral("shared-state-token-key"),
        QStringLiteral("Owner-only file with the 32-byte key the instances seal the marketplace token with in Redis "
                       "(default: none, the token is not kept in Redis)."),
        QStringLiteral("file"));
    const QCommandLineOption sharedTimeout(
        QStringLiteral("shared-state-timeout"),
        QStringLiteral("Milliseconds a search's steps with Redis may take together, 10 to 5000 (default 250)."),
        QStringLiteral("ms"), QStringLiteral("250"));
    const QCommandLineOption stateFolder(
        QStringLiteral("state-folder"),
        QStringLiteral("Folder that keeps the day's count of marketplace calls across restarts (default: the user's "
                       "data folder)."),
        QStringLiteral("folder"));
    const QCommandLineOption perAddress(
        QStringLiteral("browse-calls-per-address"),
        QStringLiteral("Marketplace calls one client address may cause a day, 0 for no limit (default: a fiftieth "
                       "of --browse-daily-calls)."),
        QStringLiteral("count"));
    const QCommandLineOption trustedProxy(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("Address of a reverse proxy whose X-Forwarded-For names the client (may be repeated)."),
        QStringLiteral("address"));
    const QCommandLineOption drain(
        QStringLiteral("drain-seconds"),
        QStringLiteral("On SIGTERM, seconds the answers under way may take before the service stops, 1 to 600 "
                       "(default 30)."),
        QStringLiteral("seconds"), QStringLiteral("30"));
    const QCommandLineOption answerMemory(
        QStringLiteral("answer-memory"),
        QStringLiteral("MiB of marketplace answers an instance keeps in memory, 1 to 4096 (default 64)."),
        QStringLiteral("mib"), QStringLiteral("64"));
    // Each option declared above has to be in this list. The parser would reject one left out as
    // unknown, and isSet and value look options up by name among those registered here.
    parser.addOptions({help,          clockOrigin,     sharedCa,      sharedCert,
                       sharedCertKey, sharedTokenKey,  sharedTimeout, stateFolder,
                       perAddress,    trustedProxy,    drain,         answerMemory,
                       port,          listen,          seed,          rate,
                       speed,         categories,      version,       notes,
                       key,           installer,       ready,         makeKey,
                       marketplace,   browseApi,       browseAuth,    browseCredentials,
                       browseDaily,   browsePerSearch, browseTimeout, browseCache,
                       sharedState,   sharedPassword});

    // parse() and not process(): process() would print the error and end the program itself, while
    // here the caller gets the text. Unknown options and missing values end here.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Tested before any value is looked at, so --help --port x shows the help. An unknown option
    // beside --help has already failed above and gives the error instead.
    if (parser.isSet(help))
        return {std::nullopt, parser.helpText(), false};
    // A word that belongs to no option is refused, not dropped: in --rate 5 9000 the 9000 is left
    // over, and without this test the port would stay at its default with no warning.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    ServiceOptions o;
    bool ok = false;
    const uint portValue = parser.value(port).toUInt(&ok);
    // Compared while still 32 bits wide: narrowed first, 70000 would turn into 4464 and pass. A
    // minus sign already makes toUInt fail.
    if (!ok || portValue > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535."));
    o.port = quint16(portValue);
    // Writes straight into o.listen. Only numeric IPv4 and IPv6 addresses are understood and no
    // names are looked up, so localhost is refused.
    if (!o.listen.setAddress(parser.value(listen)))
        return fail(QStringLiteral("--listen must be an IP address."));
    o.seed = parser.value(seed).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed must be a whole number."));
    o.rate = parser.value(rate).toDouble(&ok);
    if (!ok || !(o.rate >= 0.01 && o.rate <= 10000))
        return fail(QStringLiteral("--rate must be a number from 0.01 to 10000."));
    o.speed = parser.value(speed).toDouble(&ok);
    if (!ok || !(o.speed >= 1 && o.speed <= 10000))
        return fail(QStringLiteral("--speed must be a number from 1 to 10000."));
    o.categories = parser.value(categories).toInt(&ok);
    if (!ok || o.categories < 30 || o.categories > 1000000)
        return fail(QStringLiteral("--categories must be a number from 30 to 1000000."));
    o.version = parser.value(version);
    o.notes = parser.value(notes);
    o.signingKey = parser.value(key);
    o.installer = parser.value(installer);
    o.readyFile = parser.value(ready);
    o.makeKey = parser.value(makeKey);

    // Lower-cased before the comparison, so Browse is accepted and the later test for
    // --shared-state can compare with the lower-case word alone.
    o.marketplace = parser.value(marketplace).toLower();
    if (o.marketplace != QLatin1String("simulated") && o.marketplace != QLatin1String("browse"))
        return fail(QStringLiteral("--marketplace must be simulated or browse."));
    for (const auto& [option, slot] : {std::pair{&browseApi, &o.browseApi}, std::pair{&browseAuth, &o.browseAuth}}) {
        *slot = QUrl(parser.value(*option), QUrl::StrictMode);
        // A valid QUrl alone is not enough: api.ebay.com without a scheme parses as a relative
        // path, valid but with no host. The host and scheme tests refuse it.
        if (!slot->isValid() || slot->host().isEmpty()
            || (slot->scheme() != QLatin1String("https") && slot->scheme() != QLatin1String("http")))
            return fail(QStringLiteral("--%1 must be an http or https address.").arg(option->names().constFirst()));
    }
    o.browseCredentials = parser.value(browseCredentials);
    o.browseCache = parser.value(browseCache);
    // A table of option, member and highest value; the lowest is 1 for all three. The message
    // takes its text from the same row: --browse-calls-per-search 51 exceeds 50 and gives
    // "--browse-calls-per-search must be a number from 1 to 50."
    for (const auto& [option, slot, highest] : {std::tuple{&browseDaily, &o.browseDailyCalls, 1000000},
                                                std::tuple{&browsePerSearch, &o.browseCallsPerSearch, 50},
                                                std::tuple{&browseTimeout, &o.browseTimeoutSeconds, 300}}) {
        *slot = parser.value(*option).toInt(&ok);
        if (!ok || *slot < 1 || *slot > highest)
            return fail(
                QStringLiteral("--%1 must be a number from 1 to %2.").arg(option->names().constFirst()).arg(highest));
    }
    if (parser.isSet(sharedState)) {
        QString error;
        o.sharedState = parseRedisAddress(parser.value(sharedState), &error);
        if (!o.sharedState)
            return fail(error);
        if (o.marketplace != QLatin1String("browse"))
            return fail(QStringLiteral("--shared-state serves the live marketplace only: give --marketplace browse."));
    }
    o.sharedStatePasswordFile = parser.value(sharedPassword);
    o.sharedStateTokenKey = parser.value(sharedTokenKey);
    // The three file names live inside the address record, so they can only be stored when there
    // is one. Without --shared-state they are not dropped in silence: the check that follows
    // reports them.
    if (o.sharedState) {
        o.sharedState->caFile = parser.value(sharedCa);
        o.sharedState->certificateFile = parser.value(sharedCert);
        o.sharedState->keyFile = parser.value(sharedCertKey);
    }
    const bool tlsFiles = parser.isSet(sharedCa) || parser.isSet(sharedCert) || parser.isSet(sharedCertKey);
    // The first half of the inner test keeps the second from reading an empty optional.
    if (tlsFiles && (!o.sharedState || !o.sharedState->tls))
        return fail(QStringLiteral("--shared-state-ca, --shared-state-cert and --shared-state-cert-key need a "
                                   "rediss:// --shared-state."));
    // isSet tells whether the user typed the option and takes no notice of defaults. So the
    // default of --shared-state-timeout raises no error here when --shared-state is absent, while
    // a typed value does, even if it equals the default.
    for (const auto& [option, needed] : {std::pair{&sharedPassword, QStringLiteral("--shared-state-password-file")},
                                         std::pair{&sharedTokenKey, QStringLiteral("--shared-state-token-key")},
                                         std::pair{&sharedTimeout, QStringLiteral("--shared-state-timeout")}}) {
        if (parser.isSet(*option) && !o.sharedState)
            return fail(QStringLiteral("%1 needs --shared-state.").arg(needed));
    }
    o.sharedStateTimeoutMs = parser.value(sharedTimeout).toInt(&ok);
    if (!ok || o.sharedStateTimeoutMs < 10 || o.sharedStateTimeoutMs > 5000)
        return fail(QStringLiteral("--shared-state-timeout must be a number from 10 to 5000."));
    // Without the option the origin stays empty, and scaledClock then starts from the real clock's
    // reading. At speed 1 scaledClock returns the real clock and ignores an origin.
    if (parser.isSet(clockOrigin)) {
        const QString text = parser.value(clockOrigin);
        // Both readings are tried at once and the number wins. 1740830400000 and
        // 2025-03-01T12:00:00Z name the same moment.
        const qint64 ms = text.toLongLong(&ok);
        const QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
        // A time with neither Z nor an offset comes out as local time and would mean a different
        // moment on machines in different zones, so it is refused. One with an offset is accepted:
        // 2025-03-01T13:00:00+01:00 equals 12:00:00Z.
        if (ok)
            o.clockOrigin = ms;
        else if (when.isValid() && when.timeSpec() != Qt::LocalTime)
            o.clockOrigin = when.toMSecsSinceEpoch();
        else
            return fail(QStringLiteral("--clock-origin must be a UTC time (2025-03-01T12:00:00Z) or Unix "
                                       "milliseconds."));
    }
    o.stateFolder = parser.value(stateFolder);
    // Read only when typed, so the member's -1 survives to mean a fiftieth of the daily calls, 100
    // when those are 5000. It has to stay distinct from 0, which means no limit; a typed -1 is
    // refused.
    if (parser.isSet(perAddress)) {
        o.browseCallsPerAddress = parser.value(perAddress).toInt(&ok);
        if (!ok || o.browseCallsPerAddress < 0 || o.browseCallsPerAddress > 1000000)
            return fail(QStringLiteral("--browse-calls-per-address must be a number from 0 to 1000000."));
    }
    // values() gives every occurrence in the order typed, where value() would give the last alone.
    // Without the option the list is empty and the loop does nothing.
    for (const QString& text : parser.values(trustedProxy)) {
        QHostAddress address;
        if (!address.setAddress(text))
            return fail(QStringLiteral("--trusted-proxy must be an IP address."));
        o.trustedProxies.append(address);
    }
    // Like the table above, with the lowest value in the row as well. The numbers in the message
    // come from the row, so a limit changed here changes the message, but not the help text.
    for (const auto& [option, slot, lowest, highest] :
         {std::tuple{&drain, &o.drainSeconds, 1, 600}, std::tuple{&answerMemory, &o.answerMemoryMiB, 1, 4096}}) {
        *slot = parser.value(*option).toInt(&ok);
        if (!ok || *slot < lowest || *slot > highest)
            return fail(QStringLiteral("--%1 must be a number from %2 to %3.")
                            .arg(option->names().constFirst())
                            .arg(lowest)
                            .arg(highest));
    }
    return {o, QString(), false};
}

} // namespace quorvel::service
