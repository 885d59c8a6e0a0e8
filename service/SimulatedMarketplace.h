#pragma once

#include "ListingGenerator.h"
#include "Marketplace.h"

#include <unordered_map>
#include <vector>

namespace quorvel::service {

// A living marketplace made up from a seed: listings appear on every site at
// the configured rate and leave when they end. Which listings run at a
// moment depends only on the settings and the moment, so a seed gives the
// same marketplace on every run.
//
// Listings are made from the seed as searches look at them; the last
// kMadeListingsKept made are kept, so the searches of many alerts in a row
// make each running listing once. A site whose last seven days hold few enough listings
// is searched whole; a busier one is walked in the requested order (newest
// first, or the four running times merged by their ends) only as far as
// the page needs, within a fixed budget, and its total is counted on an
// even sample of the week. So every search costs about the same at any
// rate and the service's memory does not grow with the rate beyond the
// listings kept. Lots listed again after they did not sell (relists) come
// up on the sites searched whole.
class SimulatedMarketplace final : public Marketplace
{
public:
    struct Settings
    {
        quint64 seed = 20090131;
        double listingsPerMinute = 2.0; // on each site
        int categoryCount = 20000;
        int categoryLevels = 6;
    };

    // Sites with at most this many listing slots in the last seven days are
    // searched whole, so their totals and every sort order are exact.
    static constexpr qint64 kWholeSearchSlots = 60000;
    // Slots a search looks at on a busier site, for the page and for the
    // sample that counts the total.
    static constexpr qint64 kPageBudget = 25000;
    static constexpr qint64 kSampleSize = 20000;
    // Made listings kept for the searches that follow (a few tens of MiB).
    static constexpr size_t kMadeListingsKept = 30000;

    explicit SimulatedMarketplace(const Settings& settings);

    SearchOutcome search(const SearchCriteria& criteria, qint64 nowMs) override;
    const CategoryTree& categories() const override { return m_tree; }
    std::optional<Listing> item(qint64 itemId, qint64 nowMs) override;

private:
    struct Window
    {
        qint64 first; // the oldest slot that may still run
        qint64 last; // the newest slot that may have started
        qint64 slotCount() const { return last - first + 1; }
    };

    Window windowAt(qint64 nowMs) const;
    // The listing of that slot when it runs at nowMs and passes the filters.
    std::optional<Listing> matching(int site, qint64 serial, const SearchCriteria& criteria, qint64 nowMs) const;
    // The relist of that slot's lot when it runs at nowMs and passes the filters.
    std::optional<Listing> relistMatching(int site, qint64 serial, const SearchCriteria& criteria, qint64 nowMs) const;
    // The listing of that slot, made once while it is kept.
    const Listing& made(int site, qint64 serial) const;
    // Its relist, when the lot did not sell and comes back; made once while kept.
    const std::optional<Listing>& madeRelist(int site, qint64 serial) const;
    SearchOutcome searchWhole(int site, const Window& window, const SearchCriteria& criteria, qint64 nowMs) const;
    std::vector<Listing> newestMatches(int site, const Window& window, const SearchCriteria& criteria, qint64 nowMs,
                                       bool wholePage) const;
    std::vector<Listing> soonestEndingMatches(int site, const SearchCriteria& criteria, qint64 nowMs) const;
    qint64 estimatedTotal(int site, const Window& window, const SearchCriteria& criteria, qint64 nowMs) const;

    CategoryTree m_tree;
    ListingGenerator m_generator;
    // By item id; emptied whole when full (the oldest are what a search
    // would no longer look at, and a full cache is rare at usual rates).
    mutable std::unordered_map<qint64, Listing> m_made;
    mutable std::unordered_map<qint64, std::optional<Listing>> m_relists;
};

} // namespace quorvel::service
