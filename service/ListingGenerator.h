#pragma once

#include "CategoryTree.h"
#include "Listing.h"
#include "Rng.h"

#include <QHash>
#include <QList>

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

    // Longest running time of a listing.
    static constexpr qint64 kLongestMs = 7LL * 24 * 3600 * 1000;

    static qint64 itemIdOf(int siteIndex, qint64 serial);
    // The site index and serial of an item id; false when it is none of ours.
    static bool decodeItemId(qint64 itemId, int* siteIndex, qint64* serial);

private:
    Rng begin(int siteIndex, qint64 serial, Timing* timing) const;

    quint64 m_seed;
    double m_intervalMs;
    // Leaf categories for each product of each family, found once.
    QList<QList<QList<int>>> m_leaves;
    // Descriptions are made of few parts, so most listings share one: the
    // text and its words are kept once.
    mutable QHash<QString, QByteArray> m_descriptionWords;
};

} // namespace quorvel::service
