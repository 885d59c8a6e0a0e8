/*
 * Filters listings by the search criteria, orders the matches and copies out the first maxEntries
 * of them. runSearch puts each listing through listingMatches, then sorts the hits with
 * comesBefore. All three take the same nowMs, so whether a listing is running and what it costs
 * are judged at one moment throughout a search.
 */
#include "ListingSearch.h"

#include <algorithm>

namespace quorvel::service {

bool listingMatches(const Listing& listing, const SearchCriteria& criteria, const CategoryTree& tree, qint64 nowMs)
{
    if (listing.siteId != criteria.siteId || !isActive(listing, nowMs))
        return false;
    if (criteria.itemType == ItemTypeFilter::FixedPriceOnly && listing.format != ListingFormat::FixedPrice)
        return false;
    if (criteria.itemType == ItemTypeFilter::AuctionsOnly && listing.format == ListingFormat::FixedPrice)
        return false;
    if (criteria.payPalOnly && !listing.acceptsPayPal)
        return false;
    if (criteria.categoryId && !tree.isWithin(listing.categoryId, *criteria.categoryId))
        return false;
    // The price is worked out for nowMs, and only when a bound is set. Both bounds are inclusive:
    // with 10 and 20, prices of exactly 10 or 20 pass.
    if (criteria.priceMin || criteria.priceMax) {
        const double price = stateAt(listing, nowMs).currentPrice;
        if ((criteria.priceMin && price < *criteria.priceMin) || (criteria.priceMax && price > *criteria.priceMax))
            return false;
    }
    if (criteria.filters.any() && !passesListingFilters(listing.details, criteria.filters))
        return false;
    return criteria.keywords.matches(listing.titleWords,
                                     criteria.searchDescription ? listing.descriptionWords : QByteArray());
}

bool comesBefore(const Listing& a, const Listing& b, SortOrder sort, qint64 nowMs)
{
    const auto price = [nowMs](const Listing& l) { return stateAt(l, nowMs).currentPrice; };
    // Equal start times fall back to the higher item id, so the order doesn't depend on the input
    // order.
    const bool newer = a.startMs != b.startMs ? a.startMs > b.startMs : a.itemId > b.itemId;
    switch (sort) {
    // Here a tie goes to the lower item id, not to the newer listing.
    case SortOrder::EndingSoonest:
        return a.endMs != b.endMs ? a.endMs < b.endMs : a.itemId < b.itemId;
    case SortOrder::PriceLowest:
        return price(a) != price(b) ? price(a) < price(b) : newer;
    case SortOrder::PriceHighest:
        return price(a) != price(b) ? price(a) > price(b) : newer;
    case SortOrder::NewlyListed:
    case SortOrder::BestMatch:
        break;
    }
    return newer;
}

SearchOutcome runSearch(std::span<const Listing> listings, const SearchCriteria& criteria, const CategoryTree& tree,
                        qint64 nowMs)
{
    QList<const Listing*> hits;
    for (const Listing& listing : listings) {
        if (listingMatches(listing, criteria, tree, nowMs))
            hits.append(&listing);
    }

    const auto before = [&](const Listing* a, const Listing* b) { return comesBefore(*a, *b, criteria.sort, nowMs); };
    const qsizetype shown = std::min<qsizetype>(hits.size(), criteria.maxEntries);
    // Only the first `shown` places are put in order. With 250 hits and maxEntries 100, items
    // holds 100 and totalItems is 250.
    std::partial_sort(hits.begin(), hits.begin() + shown, hits.end(), before);

    SearchOutcome outcome;
    outcome.totalItems = int(hits.size());
    outcome.items.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        outcome.items.append(*hits.at(i));
    return outcome;
}

} // namespace quorvel::service
