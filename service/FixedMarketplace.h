#pragma once

#include "Marketplace.h"

#include <vector>

namespace quorvel::service {

// A marketplace holding a given set of listings; for tests and demonstrations.
class FixedMarketplace final : public Marketplace
{
public:
    FixedMarketplace(CategoryTree tree, std::vector<Listing> listings);

    SearchOutcome search(const SearchCriteria& criteria, qint64 nowMs) override;
    const CategoryTree& categories() const override { return m_tree; }
    std::optional<Listing> item(qint64 itemId, qint64 nowMs) override;

private:
    CategoryTree m_tree;
    std::vector<Listing> m_listings;
};

} // namespace quorvel::service
