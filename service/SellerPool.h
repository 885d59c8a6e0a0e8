#pragma once

#include "Places.h"
#include "Rng.h"

#include <QList>
#include <QString>

namespace quorvel::service {

// One seller of the simulated marketplace.
struct Seller
{
    QString name; // "Bulk.Deals-247", "mega_lots_usa"
    QString userId; // the immutable id, 16 lower-case letters and digits
    // On the United States site the marketplace gives some sellers by their
    // immutable id instead of their name.
    bool shownById = false;
    int feedbackScore = 0;
    double positivePercent = 0; // 0.0 with a positive score: no ratings lately
    // Where its lots lie when it sells from abroad; nullptr for a seller at
    // home, whose lots lie where each listing says.
    const Place* abroad = nullptr;
};

// The sellers of one site, made from the seed: a few big sellers hold many
// of the lots, most sellers a handful. Names mix letters, digits, ".", "-",
// "_" and capitals; feedback spreads from new sellers to 100,000.
class SellerPool
{
public:
    static constexpr int kSize = 2000;

    SellerPool(quint64 seed, int siteIndex, int siteId);

    // A seller for the next lot: low indexes far more often than high ones.
    const Seller& pick(Rng& rng) const;
    const QList<Seller>& all() const { return m_sellers; }

private:
    QList<Seller> m_sellers;
};

} // namespace quorvel::service
