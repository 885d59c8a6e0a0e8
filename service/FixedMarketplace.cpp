/*
 * Answers searches and item lookups from a list of listings fixed at construction.
 */
#include "FixedMarketplace.h"

namespace quorvel::service {

FixedMarketplace::FixedMarketplace(CategoryTree tree, std::vector<Listing> listings)
    : m_tree(std::move(tree)), m_listings(std::move(listings))
{
    // Done once here, since search() passes the listings on as they are.
    for (Listing& listing : m_listings)
        indexWords(listing);
}

SearchOutcome FixedMarketplace::search(const SearchCriteria& criteria, qint64 nowMs)
{
    return runSearch(m_listings, criteria, m_tree, nowMs);
}

std::optional<Listing> FixedMarketplace::item(qint64 itemId, qint64 nowMs)
{
    for (const Listing& listing : m_listings) {
        // A listing that has not started yet is treated as absent.
        if (listing.itemId == itemId && listing.startMs <= nowMs)
            return listing;
    }
    return std::nullopt;
}

} // namespace quorvel::service
