#pragma once

#include <QString>
#include <QUrl>

namespace quorvel {

// The two web servers the program talks to, and the affiliate redirect host.
// Each is a build setting ("host" or "host:port") that the environment can
// override at run time: QUORVEL_SERVICE_HOST, QUORVEL_EDITION_HOST,
// QUORVEL_AFFILIATE_HOST and QUORVEL_CAMPAIGN_ID.
namespace endpoints {

QString serviceHost();
// The service host the build names, whatever the environment says.
QString builtInServiceHost();
QString editionHost();
QString affiliateHost();
QString campaignId();

// "http://" + host + path, where path starts with "/" (and may carry a query).
QString httpAddress(const QString& host, const QString& path);

// Paths of the service host.
inline const QString kSearchPath = QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php");
inline const QString kErrorReportPath = QStringLiteral("/register/error.php");
inline const QString kCategoryFeedPath = QStringLiteral("/mbin/cats.zip");
inline const QString kSharePath = QStringLiteral("/share/");
inline const QString kDonatePath = QStringLiteral("/donate/");
// Paths of the edition host.
inline const QString kUpdatesPath = QStringLiteral("/updates.php");
inline const QString kTutorialPath = QStringLiteral("/tutorial/");
inline const QString kRecommendedLinksPath = QStringLiteral("/program_recommended_links.php");

} // namespace endpoints
} // namespace quorvel
