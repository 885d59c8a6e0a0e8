// quorvel-service: the stand-in for the two web servers Quorvel Alert talks
// to. See README.md beside this file.
#include "BrowseCredentials.h"
#include "BrowseMarketplace.h"
#include "RedisSharedState.h"
#include "SealedToken.h"
#include "ServiceClock.h"
#include "ServiceOptions.h"
#include "ServiceServer.h"
#include "SimulatedMarketplace.h"
#include "StopSignal.h"
#include "Updates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <memory>

using namespace quorvel::service;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

int complain(const QString& message)
{
    QTextStream(stderr) << "quorvel-service: " << message << Qt::endl;
    return 1;
}

// The largest installer the service holds in memory.
constexpr qint64 kLargestInstaller = 512LL * 1024 * 1024;

// Fills edition from the options and signs a manifest when there is a key. Three cases succeed: no
// installer at all, an installer without a key, which leaves the manifest empty, and an installer
// with its signed manifest. Without an installer the key is not looked at.
bool loadEdition(const ServiceOptions& options, ServiceServer::EditionSettings* edition, QString* error)
{
    edition->version = options.version;
    edition->notes = options.notes;
    if (options.installer.isEmpty())
        return true;
    QFile file(options.installer);
    // The size is checked before readAll takes the file into memory; exactly 536870912 bytes still
    // pass. A file that is open inside this branch can only have failed on its size, which is how
    // the message is chosen.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestInstaller) {
        *error = QStringLiteral("cannot serve the installer %1: %2")
                     .arg(options.installer, file.isOpen() ? QStringLiteral("larger than 512 MB") : file.errorString());
        return false;
    }
    edition->installer = file.readAll();
    if (options.signingKey.isEmpty())
        return true;
    // The manifest names the version: the program refuses any not newer than its own.
    if (!isPlainVersion(options.version)) {
        *error = QStringLiteral("the version %1 is not digits and dots, as the installer's manifest needs")
                     .arg(options.version);
        return false;
    }
    const std::optional<QByteArray> key = loadSigningKey(options.signingKey, error);
    if (!key)
        return false;
    // The signature covers the manifest's four lines and reaches the installer through the SHA-256
    // in them, so the bytes hashed must be the ones kept for serving: both are edition->installer.
    edition->installerManifest = signCombined(installerManifest(options.version, edition->installer), *key);
    return !edition->installerManifest.isEmpty();
}

// A file named on the command line, else the credential of that name that
// systemd handed over (LoadCredential=), else none.
QString orCredential(const QString& given, const QString& credential)
{
    if (!given.isEmpty())
        return given;
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(credential);
    return !path.isEmpty() && QFile::exists(path) ? path : QString();
}

bool writeReadyFile(const QString& path, quint16 port, QString* error)
{
    // Written whole and renamed into place, so a script never reads half a number.
    QSaveFile file(path);
    // commit does the rename and is reached only when opening and writing worked, so a failure
    // before it leaves an older file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(port) + '\n') < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const OptionsOutcome parsed = parseServiceOptions(app.arguments());
    // No options means there is nothing to serve: either the arguments were bad, which exits with
    // 1, or a text is to be shown, which goes to stdout with exit 0.
    if (!parsed.options) {
        if (parsed.failed)
            return complain(parsed.message + QStringLiteral(" (see --help)"));
        out() << parsed.message << Qt::flush;
        return 0;
    }
    const ServiceOptions& options = *parsed.options;
    QString error;

    // Making a key is a run of its own: it ends here, before the installer, the marketplace or the
    // port is touched. The public key is printed as 64 hexadecimal digits.
    if (!options.makeKey.isEmpty()) {
        const std::optional<QByteArray> publicKey = writeNewKeyPair(options.makeKey, &error);
        if (!publicKey)
            return complain(error);
        out() << publicKey->toHex() << Qt::endl;
        return 0;
    }

    ServiceServer::EditionSettings edition;
    if (!loadEdition(options, &edition, &error))
        return complain(error);
    if (!edition.installer.isEmpty() && edition.installerManifest.isEmpty())
        out() << "warning: no --signing-key: the installer is served without a signed manifest" << Qt::endl;

    // One clock goes to the shared state, the live marketplace and the server, so they agree on
    // the time when it is scaled. The stop messages further down use the real time.
    const MsClock clock = scaledClock(
        options.speed, [] { return QDateTime::currentMSecsSinceEpoch(); }, options.clockOrigin);
    const auto logLine = [](const QString& line) { out() << line << Qt::endl; };
    std::unique_ptr<Marketplace> marketplace;
    // The bridge's shared state, kept here too for the status pages and
    // for the orderly stop.
    std::shared_ptr<SharedState> state;
    // Stays empty, as state stays null, when the marketplace is simulated; the stop code below
    // tests state for that reason.
    std::function<BridgeStatus()> bridgeStatus;
    if (options.marketplace == QLatin1String("browse")) {
        const std::optional<BrowseCredentials> keys = loadBrowseCredentials(
            options.browseCredentials, QProcessEnvironment::systemEnvironment(), &error);
        if (!keys)
            return complain(error);
        BrowseClient::Settings client;
        client.apiBase = options.browseApi;
        client.authBase = options.browseAuth;
        client.credentials = *keys;
        client.dailyCalls = options.browseDailyCalls;
        client.timeoutMs = options.browseTimeoutSeconds * 1000;
        const QString stateFolder = options.stateFolder.isEmpty()
                                        ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                        : options.stateFolder;
        if (!QDir().mkpath(stateFolder))
            return complain(QStringLiteral("cannot make the state folder %1").arg(stateFolder));
        // One count per listening port, so instances sharing a folder keep
        // apart; a port picked afresh each start has nothing to go on from.
        const QString countFile = options.port == 0 && options.stateFolder.isEmpty()
                                      ? QString()
                                      : QDir(stateFolder).filePath(QStringLiteral("calls-%1.count").arg(options.port));
        LocalSharedState::Limits memory;
        // Widened before multiplying: 2048 MiB are 2147483648 bytes, one more than a 32-bit int
        // holds.
        memory.answerBytes = qint64(options.answerMemoryMiB) * 1024 * 1024;
        if (options.sharedState) {
            RedisAddress address = *options.sharedState;
            const std::optional<QByteArray> password = loadRedisPassword(
                orCredential(options.sharedStatePasswordFile, QStringLiteral("redis-password")),
                QProcessEnvironment::systemEnvironment(), &error);
            if (!password)
                return complain(error);
            address.password = *password;
            // The configuration is made only to learn whether it can be, and is then dropped: a
            // bad one stops the start with a message instead of showing up at a later connection.
            if (address.tls && !redisTlsConfiguration(address, &error))
                return complain(error);
            RedisSharedState::Settings sharing;
            sharing.clockSpeed = options.speed;
            sharing.timeoutMs = options.sharedStateTimeoutMs;
            sharing.countFile = countFile;
            sharing.memory = memory;
            // The token key is optional: with neither the option nor the credential, sharing keeps
            // its default, but a key that is named and cannot be loaded stops the start.
            const QString tokenKeyFile = orCredential(options.sharedStateTokenKey, QStringLiteral("token-key"));
            if (!tokenKeyFile.isEmpty()) {
                const std::optional<QByteArray> tokenKey = loadSharedKey(tokenKeyFile, &error);
                if (!tokenKey)
                    return complain(error);
                sharing.tokenKey = *tokenKey;
            }
            auto shared = std::make_shared<RedisSharedState>(address, sharing, clock, logLine);
            // Unreachable now is no reason to stop: the instance goes on alone.
            shared->connectNow();
            state = std::move(shared);
        } else {
            state = std::make_shared<LocalSharedState>(clock, memory, CallCountFile(countFile));
        }
        // Must be set before the marketplace is made below, as client is handed over there.
        client.sharedState = state;
        BrowseMarketplace::Settings settings;
        settings.callsPerSearch = options.browseCallsPerSearch;
        // A negative option means a fiftieth of the day's calls for each asker, and at least one:
        // 5000 a day give 100, while 30 would give 0 and are raised to 1. A given 0 is passed on
        // as 0.
        settings.callsPerAsker = options.browseCallsPerAddress >= 0 ? options.browseCallsPerAddress
                                                                    : std::max(1, options.browseDailyCalls / 50);
        settings.cacheFolder = options.browseCache.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                   : options.browseCache;
        auto browse = std::make_unique<BrowseMarketplace>(client, settings, clock);
        browse->setLogSink(logLine);
        out() << "marketplace: the live marketplace through its Browse API at " << options.browseApi.toString()
              << Qt::endl;
        // The client lives as long as the marketplace, which outlives the server.
        bridgeStatus = [state, client = &browse->client(), limit = options.browseDailyCalls] {
            return BridgeStatus{state->status(), limit, client->callsToday()};
        };
        marketplace = std::move(browse);
    } else {
        // The values go by position, in the order of Settings: seed, listings per minute, category
        // count, levels.
        marketplace = std::make_unique<SimulatedMarketplace>(
            SimulatedMarketplace::Settings{options.seed, options.rate, options.categories, 6});
    }
    ServiceServer server(*marketplace, edition, clock);
    server.setLogSink(logLine);
    // A proxy on this machine is trusted as well: its clients are told apart.
    server.setTrustedProxies(
        options.trustedProxies
        + QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)});
    server.setBridgeStatus(bridgeStatus);
    // The returned port is the one in use, which differs from the option when that is 0 and a free
    // one is picked; 0 coming back means failure.
    const quint16 port = server.start(options.listen, options.port, &error);
    if (port == 0)
        return complain(
            QStringLiteral("cannot listen on %1:%2: %3").arg(options.listen.toString()).arg(options.port).arg(error));
    out() << "quorvel-service listening on http://" << options.listen.toString() << ':' << port << '/' << Qt::endl;
    // Comes after start, so whoever waits for the file finds the port already listening.
    if (!options.readyFile.isEmpty() && !writeReadyFile(options.readyFile, port, &error))
        return complain(error);
    // SIGTERM: no new connections, the answers under way finish (within
    // --drain-seconds), the calls set aside and not spent go back, exit 0.
    StopSignal stop;
    // Runs on the event loop and not inside the signal handler, so it may log and allocate. It
    // holds main's locals by reference, which live until exec has returned.
    QObject::connect(&stop, &StopSignal::stopAsked, &app, [&] {
        // A second signal during the drain would otherwise ask for another one.
        if (server.counters().draining)
            return;
        out() << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)
              << " stopping: " << server.counters().answersUnderWay << " answers under way" << Qt::endl;
        server.drain(options.drainSeconds * 1000, [&] {
            // The last step with or without a shared state. Draining comes first, so answers under
            // way can still use state; then close gets a deadline of 1000 ms. The bool is not
            // looked at, so the program ends whatever close reports.
            const auto quit = [&](bool) {
                out() << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) << " stopped" << Qt::endl;
                app.quit();
            };
            if (state)
                state->close(QDeadlineTimer(1000), quit);
            else
                quit(true);
        });
    });
    // app.quit() makes this return 0, the exit code of an orderly stop.
    return app.exec();
}
