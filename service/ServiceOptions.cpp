#include "ServiceOptions.h"

#include <QCommandLineParser>

namespace quorvel::service {

namespace {

OptionsOutcome Fail(const QString& message)
{
    return {std::nullopt, message, true};
}

} // namespace

OptionsOutcome ParseServiceOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in for the search service and the edition web server of Quorvel Alert: a simulated "
        "marketplace of wholesale lots, the category feed, error reports, update checks and the installer."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one (default 8765)."), QStringLiteral("port"), QStringLiteral("8765"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the simulated marketplace (default 20090131)."), QStringLiteral("number"), QStringLiteral("20090131"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("New listings a minute on each site, 0.01 to 10000 (default 2)."), QStringLiteral("per-minute"), QStringLiteral("2"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("The marketplace's clock runs this many times as fast as the real one, 1 to 10000 (default 1)."), QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption categories(QStringLiteral("categories"), QStringLiteral("Number of categories in the feed, 30 to 1000000 (default 20000)."), QStringLiteral("count"), QStringLiteral("20000"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Newest version announced by the update check (default " QUORVEL_VERSION ")."), QStringLiteral("text"), QStringLiteral(QUORVEL_VERSION));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Notes announced with it."), QStringLiteral("text"), QStringLiteral("Bug fixes and small improvements."));
    const QCommandLineOption key(QStringLiteral("signing-key"), QStringLiteral("Ed25519 secret key (libsodium; raw or hex) that signs the installer."), QStringLiteral("file"));
    const QCommandLineOption installer(QStringLiteral("installer"), QStringLiteral("File served as the installer download."), QStringLiteral("file"));
    const QCommandLineOption ready(QStringLiteral("ready-file"), QStringLiteral("Write the port here once listening."), QStringLiteral("file"));
    const QCommandLineOption makeKey(QStringLiteral("make-key"), QStringLiteral("Write a new key pair (file and file.pub), print the public key in hex and stop."), QStringLiteral("file"));
    parser.addOptions({help, port, listen, seed, rate, speed, categories, version, notes, key, installer, ready, makeKey});

    if (!parser.parse(arguments))
        return Fail(parser.errorText());
    if (parser.isSet(help))
        return {std::nullopt, parser.helpText(), false};
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    ServiceOptions o;
    bool ok = false;
    const uint portValue = parser.value(port).toUInt(&ok);
    if (!ok || portValue > 65535)
        return Fail(QStringLiteral("--port must be a number from 0 to 65535."));
    o.port = quint16(portValue);
    if (!o.listen.setAddress(parser.value(listen)))
        return Fail(QStringLiteral("--listen must be an IP address."));
    o.seed = parser.value(seed).toULongLong(&ok);
    if (!ok)
        return Fail(QStringLiteral("--seed must be a whole number."));
    o.rate = parser.value(rate).toDouble(&ok);
    if (!ok || !(o.rate >= 0.01 && o.rate <= 10000))
        return Fail(QStringLiteral("--rate must be a number from 0.01 to 10000."));
    o.speed = parser.value(speed).toDouble(&ok);
    if (!ok || !(o.speed >= 1 && o.speed <= 10000))
        return Fail(QStringLiteral("--speed must be a number from 1 to 10000."));
    o.categories = parser.value(categories).toInt(&ok);
    if (!ok || o.categories < 30 || o.categories > 1000000)
        return Fail(QStringLiteral("--categories must be a number from 30 to 1000000."));
    o.version = parser.value(version);
    o.notes = parser.value(notes);
    o.signingKey = parser.value(key);
    o.installer = parser.value(installer);
    o.readyFile = parser.value(ready);
    o.makeKey = parser.value(makeKey);
    return {o, QString(), false};
}

} // namespace quorvel::service
