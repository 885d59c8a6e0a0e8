#include "results/ItemLinkMaker.h"

#include "net/Endpoints.h"

#include <QUrl>

namespace quorvel {

ItemLinkMaker::ItemLinkMaker()
    : m_head(QStringLiteral("http://") + endpoints::affiliateHost()
             + QStringLiteral("/rover/1/711-53200-19255-0/1?type=2&campid=") + endpoints::campaignId()
             + QStringLiteral("&toolid=10001&customid=&ext="))
{
}

QString ItemLinkMaker::operator()(const QString& itemId) const
{
    // The id comes from the service: encoded, it cannot add keys of its own
    // to the affiliate link. A marketplace id (digits) reads the same.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(itemId));
    return m_head + id + QStringLiteral("&item=") + id;
}

} // namespace quorvel
