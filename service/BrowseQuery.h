#pragma once

#include "SearchRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>

namespace quorvel::service {

// How a search of the program becomes calls of the marketplace's Browse
// API (item_summary search). Plain functions, so every option's mapping is
// tested as a table.

// The longest keyword text ("q") one call may carry.
inline constexpr int kBrowseKeywordLimit = 100;

// What the Browse API knows of one of the program's sites.
struct BrowseSite
{
    int siteId;
    QString marketplaceId;
    // The site's language, for Accept-Language.
    QByteArray language;
    // Where buyers of the site live, for the end-user context.
    QByteArray country;
    // False where the marketplace's support table lists no item_summary
    // search: the API would answer from EBAY_US without a word.
    bool searchable;
};

// The site of that number, or nullptr.
const BrowseSite* browseSiteOf(int siteId);

// One call: the query keys, the marketplace it is addressed to (the
// X-EBAY-C-MARKETPLACE-ID header) and the other headers it carries.
struct BrowseCall
{
    QUrlQuery query;
    QString marketplaceId;
    QByteArray acceptLanguage;
    QByteArray endUserContext; // X-EBAY-C-ENDUSERCTX
};

struct BrowsePlan
{
    QList<BrowseCall> calls;
    // What the live marketplace cannot do and the service therefore leaves
    // out, for the log.
    QStringList ignored;
    // Set when the search cannot be made on the live marketplace at all
    // (no calls then): the error answer that says why.
    std::optional<ServiceError> refused;
};

// The marketplace id of a site number ("EBAY_US" for 0); empty for none.
QString marketplaceIdOf(int siteId);

// The keyword texts of the calls: the wanted terms in the Browse syntax
// (words, "(a, b)" for any of them), each text at most
// kBrowseKeywordLimit long. The largest group of alternatives is split
// over as few calls as cover it, at most maxCalls; what does not fit is
// reported in *ignored. Exclusions, exact phrases and word beginnings are
// not sent: the service applies them to the returned titles.
QStringList browseKeywordTexts(const KeywordQuery& keywords, int maxCalls, QStringList* ignored);

// The parts of the "filter" value that limit a search by seller, place,
// condition and shipping. The feedback minimum has no filter of the API:
// the service applies it to the returned items.
QStringList browseFilterParts(const ListingFilters& filters);

// Every call a search needs (at least one, at most maxCalls), or the
// refusal of a site the Browse API does not serve.
BrowsePlan planBrowseSearch(const SearchCriteria& criteria, int maxCalls);

} // namespace quorvel::service
