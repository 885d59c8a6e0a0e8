#pragma once

#include "SearchRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

namespace quorvel::service {

// How a search of the program becomes calls of the marketplace's Browse
// API (item_summary search). Plain functions, so every option's mapping is
// tested as a table.

// The longest keyword text ("q") one call may carry.
inline constexpr int kBrowseKeywordLimit = 100;

// One call: the query keys and the marketplace it is addressed to (the
// X-EBAY-C-MARKETPLACE-ID header).
struct BrowseCall
{
    QUrlQuery query;
    QString marketplaceId;
};

struct BrowsePlan
{
    QList<BrowseCall> calls;
    // What the live marketplace cannot do and the service therefore leaves
    // out, for the log.
    QStringList ignored;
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

// Every call a search needs (at least one, at most maxCalls).
BrowsePlan planBrowseSearch(const SearchCriteria& criteria, int maxCalls);

} // namespace quorvel::service
