#pragma once

#include "CategoryTree.h"
#include "Listing.h"
#include "ListingSearch.h"
#include "SearchRequest.h"

#include <optional>
#include <vector>

namespace quorvel::service {

// What the service needs of a marketplace. The simulated one below stands in
// for the live marketplace; a bridge to the live one implements the same.
// Times are UTC milliseconds since the Unix epoch, handed in by the caller
// so tests can choose them.
class Marketplace
{
public:
    virtual ~Marketplace() = default;

    virtual SearchOutcome search(const SearchCriteria& criteria, qint64 nowMs) = 0;
    virtual const CategoryTree& categories() const = 0;
    // A listing that has started by nowMs, running or ended; nothing for an
    // unknown id.
    virtual std::optional<Listing> item(qint64 itemId, qint64 nowMs) = 0;
};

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
