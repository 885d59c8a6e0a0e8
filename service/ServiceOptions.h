#pragma once

#include "RedisConnection.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace quorvel::service {

struct ServiceOptions
{
    QHostAddress listen = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 8765;
    quint64 seed = 20090131;
    double rate = 2.0; // new listings a minute on each site
    double speed = 1.0; // how much faster than real time the marketplace's clock runs
    // The moment (UTC ms) from which the faster clock runs; none: the start.
    std::optional<qint64> clockOrigin;
    int categories = 20000;
    QString version;
    QString notes;
    QString signingKey;
    QString installer;
    QString readyFile;
    QString makeKey;
    // Where the listings come from: "simulated" or "browse" (the live
    // marketplace's Browse API).
    QString marketplace = QStringLiteral("simulated");
    QUrl browseApi = QUrl(QStringLiteral("https://api.ebay.com"));
    QUrl browseAuth = QUrl(QStringLiteral("https://api.ebay.com"));
    QString browseCredentials;
    int browseDailyCalls = 5000;
    int browseCallsPerSearch = 5;
    int browseTimeoutSeconds = 20;
    QString browseCache; // empty: the user's cache folder
    // Where several instances of the bridge share their state; none: each
    // keeps its own. The password comes from the file or the environment.
    std::optional<RedisAddress> sharedState;
    QString sharedStatePasswordFile;
    QString sharedStateTokenKey; // file sealing the token in Redis
    int sharedStateTimeoutMs = 250;
    // Where what must outlive a restart is kept (the day's count).
    QString stateFolder; // empty: the user's data folder
    int browseCallsPerAddress = -1; // -1: a fiftieth of the daily calls
    QList<QHostAddress> trustedProxies;
    int drainSeconds = 30;
    int answerMemoryMiB = 64;
};

struct OptionsOutcome
{
    std::optional<ServiceOptions> options; // absent: print message and stop
    QString message; // help text or what is wrong
    bool failed = false;
};

// Reads the command line (arguments[0] is the program).
OptionsOutcome parseServiceOptions(const QStringList& arguments);

} // namespace quorvel::service
