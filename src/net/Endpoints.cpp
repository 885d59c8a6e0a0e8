/*
 * Supplies the hosts and campaign id the program uses, taking each from the environment or else
 * from the build setting, and joins host and path into an address.
 */
#include "net/Endpoints.h"

#include <QtGlobal>

namespace quorvel::Endpoints {

namespace {
QString fromEnvironment(const char* name, const char* builtIn)
{
    // Read anew at each call. A variable that is unset, empty or only blanks falls back to the
    // built-in value.
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}
} // namespace

QString ServiceHost() { return fromEnvironment("QUORVEL_SERVICE_HOST", QUORVEL_SERVICE_HOST); }
QString BuiltInServiceHost() { return QStringLiteral(QUORVEL_SERVICE_HOST); }
QString EditionHost() { return fromEnvironment("QUORVEL_EDITION_HOST", QUORVEL_EDITION_HOST); }
QString AffiliateHost() { return fromEnvironment("QUORVEL_AFFILIATE_HOST", QUORVEL_AFFILIATE_HOST); }
QString CampaignId() { return fromEnvironment("QUORVEL_CAMPAIGN_ID", QUORVEL_CAMPAIGN_ID); }

QString HttpAddress(const QString& host, const QString& path)
{
    return QStringLiteral("http://") + host + path;
}

} // namespace quorvel::Endpoints
