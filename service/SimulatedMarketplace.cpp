/*
 * Answers searches and item lookups from listings computed on demand out of a site and a slot's
 * serial number. A search over a small window tries every slot; over a larger one it gathers a
 * bounded set of candidates suited to the sort order and estimates the total from a sample. Either
 * way runSearch makes the outcome from the gathered hits. Relists are gathered only by the whole
 * search. Listings made for searches are kept in two maps by item id, which even the const methods
 * fill and empty.
 */
#include "SimulatedMarketplace.h"

#include "Sites.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quorvel::service {

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

bool formatWanted(ListingFormat format, ItemTypeFilter filter)
{
    switch (filter) {
    case ItemTypeFilter::AuctionsOnly:
        return format != ListingFormat::FixedPrice;
    case ItemTypeFilter::FixedPriceOnly:
        return format == ListingFormat::FixedPrice;
    case ItemTypeFilter::All:
        break;
    }
    return true;
}

} // namespace

// The generator is given the finished tree, so m_tree must stay declared before m_generator:
// members are initialized in the order of their declaration.
SimulatedMarketplace::SimulatedMarketplace(const Settings& settings)
    : m_tree(CategoryTree::generate(settings.seed, settings.categoryCount, settings.categoryLevels))
    , m_generator(settings.seed, settings.listingsPerMinute, m_tree)
{
}

SimulatedMarketplace::Window SimulatedMarketplace::windowAt(qint64 nowMs) const
{
    // A slot's listing starts within its slot, so the slot before the
    // window's start may still run.
    return {m_generator.serialAt(nowMs - ListingGenerator::kLongestMs) - 1, m_generator.serialAt(nowMs)};
}

std::optional<Listing> SimulatedMarketplace::matching(int site, qint64 serial, const SearchCriteria& criteria,
                                                      qint64 nowMs) const
{
    // The timing is cheap and rules out most slots before a listing is made.
    const ListingGenerator::Timing t = m_generator.timing(site, serial);
    // A listing runs from its start up to, but not including, its end: one ending exactly at nowMs
    // is over.
    if (t.startMs > nowMs || t.endMs <= nowMs || !formatWanted(t.format, criteria.itemType))
        return std::nullopt;
    const Listing& listing = made(site, serial);
    if (!listingMatches(listing, criteria, m_tree, nowMs))
        return std::nullopt;
    return listing;
}

std::optional<Listing> SimulatedMarketplace::relistMatching(int site, qint64 serial, const SearchCriteria& criteria,
                                                            qint64 nowMs) const
{
    const std::optional<ListingGenerator::Timing> t = m_generator.relistTiming(site, serial);
    if (!t || t->startMs > nowMs || t->endMs <= nowMs || !formatWanted(t->format, criteria.itemType))
        return std::nullopt;
    // A relist keeps its original's words: most searches rule it out by them.
    const Listing& original = made(site, serial);
    // An original with bids is passed over before its relist is made. The description's words
    // count only when the search asks for them.
    if (original.finalBids > 0
        || !criteria.keywords.matches(original.titleWords,
                                      criteria.searchDescription ? original.descriptionWords : QByteArray()))
        return std::nullopt;
    const std::optional<Listing>& relist = madeRelist(site, serial);
    if (!relist || !listingMatches(*relist, criteria, m_tree, nowMs))
        return std::nullopt;
    return relist;
}

// An empty result is kept as well, so a slot found to have no relist is not worked out again.
const std::optional<Listing>& SimulatedMarketplace::madeRelist(int site, qint64 serial) const
{
    const qint64 id = ListingGenerator::relistItemIdOf(site, serial);
    const auto kept = m_relists.find(id);
    if (kept != m_relists.end())
        return kept->second;
    if (m_relists.size() >= kMadeListingsKept)
        m_relists.clear();
    return m_relists.emplace(id, m_generator.makeRelist(site, serial, made(site, serial))).first->second;
}

// The reference holds only until a later call finds the map full and clears it, so callers copy
// what they keep. Clearing loses nothing but time, as a listing can be made again from its site
// and serial.
const Listing& SimulatedMarketplace::made(int site, qint64 serial) const
{
    const qint64 id = ListingGenerator::itemIdOf(site, serial);
    const auto kept = m_made.find(id);
    if (kept != m_made.end())
        return kept->second;
    if (m_made.size() >= kMadeListingsKept)
        m_made.clear();
    return m_made.emplace(id, m_generator.make(site, serial)).first->second;
}

SearchOutcome SimulatedMarketplace::searchWhole(int site, const Window& window, const SearchCriteria& criteria,
                                                qint64 nowMs) const
{
    std::vector<Listing> hits;
    // A relist starts after its original ended, so lots of older slots may
    // still run as relists.
    const qint64 relistsFrom = m_generator.serialAt(nowMs - ListingGenerator::kLongestRelistSpanMs) - 1;
    // Starts at the earlier of the two bounds; slots before the window are tried for relists only.
    for (qint64 serial = std::min(relistsFrom, window.first); serial <= window.last; ++serial) {
        if (serial >= window.first) {
            if (std::optional<Listing> listing = matching(site, serial, criteria, nowMs))
                hits.push_back(std::move(*listing));
        }
        if (std::optional<Listing> relist = relistMatching(site, serial, criteria, nowMs))
            hits.push_back(std::move(*relist));
    }
    return runSearch(hits, criteria, m_tree, nowMs);
}

std::vector<Listing> SimulatedMarketplace::newestMatches(int site, const Window& window, const SearchCriteria& criteria,
                                                         qint64 nowMs, bool wholePage) const
{
    // Slots start in order, so walking back from the newest gives the
    // listings newest first; a price order ranks what the budget reaches.
    std::vector<Listing> hits;
    // Both ends are tried, hence the + 1: with a budget of 100 and a last serial of 5000, the walk
    // covers 4901 to 5000. Rare matches may leave the page short.
    const qint64 oldest = std::max(window.first, window.last - kPageBudget + 1);
    for (qint64 serial = window.last; serial >= oldest; --serial) {
        if (std::optional<Listing> listing = matching(site, serial, criteria, nowMs)) {
            hits.push_back(std::move(*listing));
            // A full page ends the walk only when newest first is the order wanted; for a price
            // order, an older slot may still hold a better price.
            if (wholePage && qsizetype(hits.size()) >= criteria.maxEntries)
                break;
        }
    }
    return hits;
}

std::vector<Listing> SimulatedMarketplace::soonestEndingMatches(int site, const SearchCriteria& criteria,
                                                                qint64 nowMs) const
{
    // Listings run one, three, five or seven days. Those of one running
    // time that still run started after now less that time, and end in the
    // order they started; so four walks forward from those moments, merged
    // by their ends, give every running listing in the order it ends.
    struct Walk
    {
        qint64 length;
        qint64 serial;
        std::optional<ListingGenerator::Timing> next;
    };
    std::array<Walk, 4> walks{Walk{kDayMs, 0, {}}, Walk{3 * kDayMs, 0, {}}, Walk{5 * kDayMs, 0, {}},
                              Walk{7 * kDayMs, 0, {}}};
    // Moves a walk to its next running listing of the right length, beginning with the slot it
    // stands on. Slots start in order, so the first one starting after now ends the walk and
    // leaves next empty.
    const auto advance = [&](Walk& walk) {
        walk.next.reset();
        for (;;) {
            const ListingGenerator::Timing t = m_generator.timing(site, walk.serial);
            if (t.startMs > nowMs)
                return;
            if (t.endMs - t.startMs == walk.length && t.endMs > nowMs) {
                walk.next = t;
                return;
            }
            ++walk.serial;
        }
    };
    for (Walk& walk : walks) {
        // Beginning a slot early does no harm, since advance skips listings that have ended.
        walk.serial = m_generator.serialAt(nowMs - walk.length) - 1;
        advance(walk);
    }

    std::vector<Listing> hits;
    // Counts the listings tried, matching or not, so that a search with few matches still ends.
    for (qint64 made = 0; made < kPageBudget && qsizetype(hits.size()) < criteria.maxEntries; ++made) {
        Walk* soonest = nullptr;
        for (Walk& walk : walks) {
            // At day 10, a seven-day listing begun at day 3.2 ends at 10.2 and goes before a
            // one-day listing begun at 9.5, which ends at 10.5.
            if (walk.next && (!soonest || walk.next->endMs < soonest->next->endMs))
                soonest = &walk;
        }
        if (!soonest)
            break;
        if (std::optional<Listing> listing = matching(site, soonest->serial, criteria, nowMs))
            hits.push_back(std::move(*listing));
        // The walk must leave the slot just tried, or advance would find the same listing again.
        ++soonest->serial;
        advance(*soonest);
    }
    return hits;
}

qint64 SimulatedMarketplace::estimatedTotal(int site, const Window& window, const SearchCriteria& criteria,
                                            qint64 nowMs) const
{
    // Rounded up, so that the sample stays within kSampleSize. Were that 300, 10000 slots would
    // give a stride of 34, and 12 matches would stand for 408.
    const qint64 stride = (window.slotCount() + kSampleSize - 1) / kSampleSize;
    qint64 found = 0;
    for (qint64 serial = window.first; serial <= window.last; serial += stride) {
        if (matching(site, serial, criteria, nowMs))
            ++found;
    }
    return found * stride;
}

SearchOutcome SimulatedMarketplace::search(const SearchCriteria& criteria, qint64 nowMs)
{
    const int site = siteIndex(criteria.siteId);
    // An unknown site gives an empty outcome, not an error.
    if (site < 0)
        return {};
    const Window window = windowAt(nowMs);
    if (window.slotCount() <= kWholeSearchSlots)
        return searchWhole(site, window, criteria, nowMs);

    std::vector<Listing> hits;
    switch (criteria.sort) {
    case SortOrder::EndingSoonest:
        hits = soonestEndingMatches(site, criteria, nowMs);
        break;
    case SortOrder::NewlyListed:
    case SortOrder::BestMatch:
        hits = newestMatches(site, window, criteria, nowMs, true);
        break;
    case SortOrder::PriceLowest:
    case SortOrder::PriceHighest:
        hits = newestMatches(site, window, criteria, nowMs, false);
        break;
    }
    SearchOutcome outcome = runSearch(hits, criteria, m_tree, nowMs);
    // The sample can miss rare matches altogether: with 0 sampled but 3 gathered, the total is 3.
    // It is then capped to what an int holds.
    const qint64 total = std::max<qint64>(estimatedTotal(site, window, criteria, nowMs), hits.size());
    outcome.totalItems = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    return outcome;
}

// Finds ended listings too: only the start is checked, so an item is unknown just until it begins.
// Listings are made afresh here, leaving the maps kept for searches untouched.
std::optional<Listing> SimulatedMarketplace::item(qint64 itemId, qint64 nowMs)
{
    int site = 0;
    qint64 serial = 0;
    if (ListingGenerator::decodeRelistId(itemId, &site, &serial)) {
        const std::optional<ListingGenerator::Timing> t = m_generator.relistTiming(site, serial);
        if (!t || t->startMs > nowMs)
            return std::nullopt;
        return m_generator.makeRelist(site, serial, m_generator.make(site, serial));
    }
    if (!ListingGenerator::decodeItemId(itemId, &site, &serial))
        return std::nullopt;
    if (m_generator.timing(site, serial).startMs > nowMs)
        return std::nullopt;
    return m_generator.make(site, serial);
}

} // namespace quorvel::service
