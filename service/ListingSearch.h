#pragma once

#include "CategoryTree.h"
#include "Listing.h"
#include "SearchRequest.h"

#include <QList>
#include <span>

namespace quorvel::service {

struct SearchOutcome
{
    QList<Listing> items; // at most maxEntries, in the requested order
    int totalItems = 0; // every matching listing
};

// True when the listing is running at nowMs and passes every filter.
bool listingMatches(const Listing& listing, const SearchCriteria& criteria, const CategoryTree& tree, qint64 nowMs);

// True when a comes before b in the order; ties go to the newer listing.
bool comesBefore(const Listing& a, const Listing& b, SortOrder sort, qint64 nowMs);

SearchOutcome runSearch(std::span<const Listing> listings, const SearchCriteria& criteria, const CategoryTree& tree,
                        qint64 nowMs);

} // namespace quorvel::service
