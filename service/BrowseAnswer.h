#pragma once

#include "CategoryTree.h"
#include "Listing.h"
#include "SearchRequest.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace quorvel::service {

// Reading what the marketplace's Browse and Taxonomy APIs answer. Nothing
// here trusts the answer: a value of the wrong type or missing is left
// empty, an item that cannot be linked to is skipped.

// The error codes the bridge itself gives in the program's error answer;
// a refusal of the marketplace carries the marketplace's own errorId.
namespace browse_codes {
inline const QString kUnreadable = QStringLiteral("20");
inline const QString kStatusOnly = QStringLiteral("21");
inline const QString kBudgetSpent = QStringLiteral("22");
inline const QString kCallFailed = QStringLiteral("23");
inline const QString kHeldOff = QStringLiteral("24");
inline const QString kSiteNotServed = QStringLiteral("25");
} // namespace browse_codes

// A warning inside a 200 answer: the marketplace ignored or changed part of
// the request and answered anyway.
struct BrowseWarning
{
    int errorId = 0;
    QString message;
    // What it is about: the filter it names, else the part of the request
    // its code stands for ("price", "sort"); empty when unknown.
    QString subject;
};

struct BrowsePage
{
    std::vector<Listing> items;
    qint64 total = 0;
    QList<BrowseWarning> warnings;
};

// The marketplace's numbers are kept within these: far beyond any real
// listing or search, and small enough that no sum or product of them made
// here can overflow, and that every number written for the program fits
// the column it goes into.
inline constexpr qint64 kMaxBrowseTotal = 1000LL * 1000 * 1000;
inline constexpr double kMaxAmount = 1e12;
inline constexpr int kMaxBidCount = 1000 * 1000;
// Times outside these years are taken as missing.
inline constexpr int kEarliestYear = 1995;
inline constexpr int kLatestYear = 9000;
// A token is never trusted for longer than this, whatever it claims.
inline constexpr qint64 kMaxTokenLifetimeMs = 24LL * 3600 * 1000;

// A fixed-price listing that renews has no end date; its end is taken as
// the next renewal, every 30 days from its creation.
inline constexpr qint64 kRenewalMs = 30LL * 24 * 3600 * 1000;

// When the service first saw an item, for items the marketplace gives no
// creation date: (item id) -> UTC milliseconds.
using FirstSeen = std::function<qint64(qint64 itemId)>;

// One item_summary search answer. siteId and currency are the search's;
// an answer that is not a JSON object is an error.
std::variant<BrowsePage, ServiceError> readBrowsePage(const QByteArray& json, int siteId, qint64 nowMs,
                                                      const FirstSeen& firstSeen);

// True for the warnings whose answer is not the search that was asked for:
// a filter value refused (12002, 12003), the pickup and delivery filters
// (12010, 12011), a price without its currency (12012), the sort (12008),
// the category (12009) and the field groups (12016). Answering with such a
// page would widen an alert without a word.
bool warningChangesTheSearch(int errorId);

// The error answer for the first warning that changes the search, telling
// which of the alert's settings the marketplace did not apply; nothing
// when every warning leaves the search as asked.
std::optional<ServiceError> refusalOfWarnings(const QList<BrowseWarning>& warnings);

// The item id the program links to: the legacy number, from legacyItemId or
// from a "v1|number|variation" item id; 0 for none.
qint64 legacyItemId(const QString& legacyItemId, const QString& itemId);

// The lifetime of a granted token from its "expires_in" seconds, within
// 0 and kMaxTokenLifetimeMs; 0 when there is no number.
qint64 tokenLifetimeMs(const QJsonValue& expiresIn);

// True when the token can go into a request header as it is: visible
// ASCII only (no blank, line break, control or other character), not empty.
bool isSendableToken(const QString& token);

// The marketplace's own words of a refusal ({"errors":[{"message",
// "longMessage", "errorId"}]}), or a plain text naming the status.
ServiceError browseErrorOf(int httpStatus, const QByteArray& body);

// A Taxonomy answer: the default tree's id and version
// (get_default_category_tree_id), and the whole tree (category_tree).
struct TreeVersion
{
    QString treeId;
    QString version;
};
std::optional<TreeVersion> readTreeVersion(const QByteArray& json);
// The tree as the category feed serves it: the root's children are the top
// level (their own parent), levels counted from them.
std::optional<CategoryTree> readCategoryTree(const QByteArray& json, QString* version);

} // namespace quorvel::service
