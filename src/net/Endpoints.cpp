/*
 * Supplies the hosts and the campaign id, read from the environment at each call, with the build's
 * values to fall back on.
 */
#include "net/Endpoints.h"

#include <QtGlobal>

namespace quorvel::endpoints {

namespace {
QString fromEnvironment(const char* name, const char* builtIn)
{
    // Trimming makes a variable of blanks count as unset, so it cannot replace a host with
    // nothing.
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}
} // namespace

QString serviceHost()
{
    return fromEnvironment("QUORVEL_SERVICE_HOST", QUORVEL_SERVICE_HOST);
}
QString builtInServiceHost()
{
    return QStringLiteral(QUORVEL_SERVICE_HOST);
}
QString editionHost()
{
    return fromEnvironment("QUORVEL_EDITION_HOST", QUORVEL_EDITION_HOST);
}
QString affiliateHost()
{
    return fromEnvironment("QUORVEL_AFFILIATE_HOST", QUORVEL_AFFILIATE_HOST);
}
QString campaignId()
{
    return fromEnvironment("QUORVEL_CAMPAIGN_ID", QUORVEL_CAMPAIGN_ID);
}

QString httpAddress(const QString& host, const QString& path)
{
    return QStringLiteral("http://") + host + path;
}

} // namespace quorvel::endpoints
