#pragma once

#include "CategoryTree.h"
#include "Listing.h"
#include "Rng.h"
#include "SellerPool.h"
#include "Sites.h"

#include <QHash>
#include <QList>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel::service {

// Makes the listings of the simulated marketplace. Each site has an endless
// stream of listings numbered by serial: serial n starts at a fixed moment
// (n and a little jitter times the interval that the rate gives, counted
// from the start of the year 2000) and everything about it follows from the
// seed, the site and n. So any moment's listings, and any listing by its
// item id, can be made again without being kept.
class ListingGenerator
{
public:
    struct Timing
    {
        qint64 startMs;
        qint64 endMs;
        ListingFormat format;
    };

    // perMinute: new listings a minute on each site (> 0).
    ListingGenerator(quint64 seed, double perMinute, const CategoryTree& tree);

    // The last serial whose slot begins at or before the moment.
    qint64 serialAt(qint64 ms) const;
    Timing timing(int siteIndex, qint64 serial) const;
    Listing make(int siteIndex, qint64 serial) const;

    // A lot that did not sell may be listed again: a new item id, the same
    // seller, nearly the same title, a lower price, and the first listing's
    // origin time. Relists are a stream of their own beside the slots (the
    // relist of serial n starts some time after n ends), so the slots keep
    // what they were. relistTiming is cheap and says whether serial n would
    // be relisted were it unsold; makeRelist needs the original, made.
    std::optional<Timing> relistTiming(int siteIndex, qint64 serial) const;
    std::optional<Listing> makeRelist(int siteIndex, qint64 serial, const Listing& original) const;

    // Longest running time of a listing.
    static constexpr qint64 kLongestMs = 7LL * 24 * 3600 * 1000;
    // How long after its slot's start a relist may still run: the original's
    // run, up to two days between, and the relist's run.
    static constexpr qint64 kLongestRelistSpanMs = 2 * kLongestMs + 2LL * 24 * 3600 * 1000;

    static qint64 itemIdOf(int siteIndex, qint64 serial);
    static qint64 relistItemIdOf(int siteIndex, qint64 serial);
    // The site index and serial of an item id; false when it is none of ours.
    static bool decodeItemId(qint64 itemId, int* siteIndex, qint64* serial);
    // The same for the item id of a relist (the serial of the original).
    static bool decodeRelistId(qint64 itemId, int* siteIndex, qint64* serial);

private:
    Rng begin(int siteIndex, qint64 serial, Timing* timing) const;
    Rng beginRelist(int siteIndex, qint64 serial) const;
    std::optional<Timing> drawRelistTiming(Rng& rng, int siteIndex, qint64 serial) const;
    // Seller, place, condition and shipping, drawn after everything else.
    void drawDetails(Rng& rng, int siteIndex, const QString& conditionWord, Listing& listing) const;

    quint64 m_seed;
    double m_intervalMs;
    // Leaf categories for each product of each family, found once.
    QList<QList<QList<int>>> m_leaves;
    // Descriptions are made of few parts, so most listings share one: the
    // text and its words are kept once.
    mutable QHash<QString, QByteArray> m_descriptionWords;
    // A site's sellers, made when a listing of the site is first made.
    const SellerPool& sellersOf(int siteIndex) const;
    mutable std::array<std::unique_ptr<SellerPool>, kSiteCount> m_sellers;
    mutable std::array<std::once_flag, kSiteCount> m_sellersMade;
};

} // namespace quorvel::service
