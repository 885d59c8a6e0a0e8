#include "SimulatedMarketplace.h"

#include "Sites.h"

#include <algorithm>

namespace quorvel::service {

namespace {
constexpr qint64 kPruneEveryMs = 10000;
}

SimulatedMarketplace::SimulatedMarketplace(const Settings& settings)
    : m_tree(CategoryTree::Generate(settings.seed, settings.categoryCount, settings.categoryLevels)),
      m_generator(settings.seed, settings.listingsPerMinute, m_tree),
      m_sites(AllSites().size())
{
}

void SimulatedMarketplace::rebuild(SiteStock& stock, qint64 nowMs)
{
    const qint64 first = m_generator.serialAt(nowMs - ListingGenerator::kLongestMs) - 1;
    // Listings run for about half the longest time, so about that share of
    // the window's serials are running at once.
    const auto expected = size_t(std::max<qint64>(0, m_generator.serialAt(nowMs) - first) * 6 / 10);
    stock.listings.clear();
    stock.listings.shrink_to_fit();
    stock.listings.reserve(expected);
    stock.lastSerial = first;
    stock.built = true;
    stock.now = nowMs;
    stock.prunedAt = nowMs;
}

SimulatedMarketplace::SiteStock& SimulatedMarketplace::advanceTo(int siteIndex, qint64 nowMs)
{
    SiteStock& stock = m_sites[size_t(siteIndex)];
    // A clock set back, or a jump past every running listing, starts afresh.
    if (!stock.built || nowMs < stock.now || nowMs - stock.now > ListingGenerator::kLongestMs)
        rebuild(stock, nowMs);
    stock.now = nowMs;
    for (;;) {
        const qint64 serial = stock.lastSerial + 1;
        const ListingGenerator::Timing t = m_generator.timing(siteIndex, serial);
        if (t.startMs > nowMs)
            break;
        if (t.endMs > nowMs)
            stock.listings.push_back(m_generator.make(siteIndex, serial));
        stock.lastSerial = serial;
    }
    if (nowMs - stock.prunedAt >= kPruneEveryMs) {
        stock.prunedAt = nowMs;
        std::erase_if(stock.listings, [nowMs](const Listing& l) { return l.endMs <= nowMs; });
    }
    return stock;
}

SearchOutcome SimulatedMarketplace::search(const SearchCriteria& criteria, qint64 nowMs)
{
    const int site = SiteIndex(criteria.siteId);
    if (site < 0)
        return {};
    return RunSearch(advanceTo(site, nowMs).listings, criteria, m_tree, nowMs);
}

std::optional<Listing> SimulatedMarketplace::item(qint64 itemId, qint64 nowMs)
{
    int site = 0;
    qint64 serial = 0;
    if (!ListingGenerator::DecodeItemId(itemId, &site, &serial))
        return std::nullopt;
    if (m_generator.timing(site, serial).startMs > nowMs)
        return std::nullopt;
    return m_generator.make(site, serial);
}

} // namespace quorvel::service
