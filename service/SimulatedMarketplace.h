#pragma once

#include "ListingGenerator.h"
#include "Marketplace.h"

#include <vector>

namespace quorvel::service {

// A living marketplace made up from a seed: listings appear on every site at
// the configured rate and leave when they end. Which listings run at a
// moment depends only on the settings and the moment, so a seed gives the
// same marketplace on every run.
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

    explicit SimulatedMarketplace(const Settings& settings);

    SearchOutcome search(const SearchCriteria& criteria, qint64 nowMs) override;
    const CategoryTree& categories() const override { return m_tree; }
    std::optional<Listing> item(qint64 itemId, qint64 nowMs) override;

private:
    // A site's listings are made when it is first searched: most users
    // watch one or two sites.
    struct SiteStock
    {
        std::vector<Listing> listings; // in order of start
        qint64 lastSerial = 0;
        qint64 now = 0;
        qint64 prunedAt = 0;
        bool built = false;
    };

    SiteStock& advanceTo(int siteIndex, qint64 nowMs);
    void rebuild(SiteStock& stock, qint64 nowMs);

    CategoryTree m_tree;
    ListingGenerator m_generator;
    std::vector<SiteStock> m_sites;
};

} // namespace quorvel::service
