#pragma once

#include <QList>
#include <QString>

namespace quorvel::service {

// The twelve marketplace sites a search can name, with the currency its
// prices are shown in.
struct SiteInfo
{
    int id;
    QString name;
    QString currency;
    double perUsDollar; // how many units of the currency one US dollar buys
    QStringList sellerPlaces;
};

const QList<SiteInfo>& allSites();
// The site with that number, or nullptr.
const SiteInfo* siteById(int id);
// Position of the site in allSites(), or -1.
int siteIndex(int id);

inline constexpr int kMotorsSiteId = 100;
inline constexpr int kSiteCount = 12;

} // namespace quorvel::service
