#pragma once

#include "CategoryTree.h"
#include "Listing.h"
#include "ListingSearch.h"
#include "SearchRequest.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace quorvel::service {

// A search's result: the listings found, or what the marketplace refused.
struct SearchResult
{
    SearchOutcome outcome;
    std::optional<ServiceError> error;
};

// What the service needs of a marketplace. The simulated one stands in for
// the live marketplace; BrowseMarketplace bridges to the live one. Times are
// UTC milliseconds since the Unix epoch, handed in by the caller so tests
// can choose them.
class Marketplace
{
public:
    using SearchDone = std::function<void(const SearchResult& result)>;
    // The category feed archive; empty when it could not be made.
    using FeedDone = std::function<void(const QByteArray& archive)>;

    virtual ~Marketplace() = default;

    virtual SearchOutcome search(const SearchCriteria& criteria, qint64 nowMs) = 0;
    virtual const CategoryTree& categories() const = 0;
    // A listing that has started by nowMs, running or ended; nothing for an
    // unknown id.
    virtual std::optional<Listing> item(qint64 itemId, qint64 nowMs) = 0;

    // The service answers through these, so a marketplace that has to ask
    // elsewhere answers later without holding up other requests. `done` is
    // called exactly once, on the caller's thread. By default they answer
    // at once from search() and categories().
    virtual void startSearch(const SearchCriteria& criteria, qint64 nowMs, SearchDone done);
    virtual void startCategoryFeed(qint64 nowMs, FeedDone done);
    // Where the affiliate link of an item leads.
    virtual QString itemAddress(const QString& baseUrl, qint64 itemId) const;

private:
    // The tree of the default feed does not change, so it is made once.
    QByteArray m_feedArchive;
};

} // namespace quorvel::service
