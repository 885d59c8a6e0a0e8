// quorvel-service: the stand-in for the two web servers Quorvel Alert talks
// to. See README.md beside this file.
#include "BrowseCredentials.h"
#include "BrowseMarketplace.h"
#include "RedisSharedState.h"
#include "ServiceClock.h"
#include "ServiceOptions.h"
#include "ServiceServer.h"
#include "SimulatedMarketplace.h"
#include "Updates.h"

#include <QCoreApplication>
#include <QDateTime>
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

bool loadEdition(const ServiceOptions& options, ServiceServer::EditionSettings* edition, QString* error)
{
    edition->version = options.version;
    edition->notes = options.notes;
    if (options.installer.isEmpty())
        return true;
    QFile file(options.installer);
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
    edition->installerManifest = signCombined(installerManifest(options.version, edition->installer), *key);
    return !edition->installerManifest.isEmpty();
}

bool writeReadyFile(const QString& path, quint16 port, QString* error)
{
    // Written whole and renamed into place, so a script never reads half a number.
    QSaveFile file(path);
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
    if (!parsed.options) {
        if (parsed.failed)
            return complain(parsed.message + QStringLiteral(" (see --help)"));
        out() << parsed.message << Qt::flush;
        return 0;
    }
    const ServiceOptions& options = *parsed.options;
    QString error;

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

    const MsClock clock = scaledClock(options.speed, [] { return QDateTime::currentMSecsSinceEpoch(); });
    const auto logLine = [](const QString& line) { out() << line << Qt::endl; };
    std::unique_ptr<Marketplace> marketplace;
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
        if (options.sharedState) {
            RedisAddress address = *options.sharedState;
            const std::optional<QByteArray> password = loadRedisPassword(
                options.sharedStatePasswordFile, QProcessEnvironment::systemEnvironment(), &error);
            if (!password)
                return complain(error);
            address.password = *password;
            RedisSharedState::Settings sharing;
            sharing.clockSpeed = options.speed;
            auto shared = std::make_shared<RedisSharedState>(address, sharing, clock, logLine);
            // Unreachable now is no reason to stop: the instance goes on alone.
            shared->connectNow();
            client.sharedState = std::move(shared);
        }
        BrowseMarketplace::Settings settings;
        settings.callsPerSearch = options.browseCallsPerSearch;
        settings.cacheFolder = options.browseCache.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                   : options.browseCache;
        auto browse = std::make_unique<BrowseMarketplace>(client, settings, clock);
        browse->setLogSink(logLine);
        out() << "marketplace: the live marketplace through its Browse API at " << options.browseApi.toString()
              << Qt::endl;
        marketplace = std::move(browse);
    } else {
        marketplace = std::make_unique<SimulatedMarketplace>(
            SimulatedMarketplace::Settings{options.seed, options.rate, options.categories, 6});
    }
    ServiceServer server(*marketplace, edition, clock);
    server.setLogSink(logLine);
    const quint16 port = server.start(options.listen, options.port, &error);
    if (port == 0)
        return complain(
            QStringLiteral("cannot listen on %1:%2: %3").arg(options.listen.toString()).arg(options.port).arg(error));
    out() << "quorvel-service listening on http://" << options.listen.toString() << ':' << port << '/' << Qt::endl;
    if (!options.readyFile.isEmpty() && !writeReadyFile(options.readyFile, port, &error))
        return complain(error);
    return app.exec();
}
