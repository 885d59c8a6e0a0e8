/*
 * Gives the default, immediate answers: each callback runs before its start method returns.
 */
#include "Marketplace.h"

#include "CategoryFeed.h"
#include "SearchAnswer.h"

namespace quorvel::service {

void Marketplace::startSearch(const SearchCriteria& criteria, qint64 nowMs, SearchDone done)
{
    done({search(criteria, nowMs), std::nullopt});
}

void Marketplace::startCategoryFeed(qint64 nowMs, FeedDone done)
{
    // An empty archive is not taken as made, so the next call tries again.
    if (m_feedArchive.isEmpty())
        m_feedArchive = categoryFeedArchive(categories(), nowMs);
    done(m_feedArchive);
}

QString Marketplace::itemAddress(const QString& baseUrl, qint64 itemId) const
{
    return itemPageUrl(baseUrl, itemId);
}

} // namespace quorvel::service
