#include "SellerPool.h"

#include <QSet>
#include <cmath>

namespace quorvel::service {

namespace {

const QStringList& firstParts()
{
    static const QStringList list = {
        QStringLiteral("bulk"),        QStringLiteral("wholesale"), QStringLiteral("lot"),
        QStringLiteral("deal"),        QStringLiteral("mega"),      QStringLiteral("best"),
        QStringLiteral("liquidation"), QStringLiteral("outlet"),    QStringLiteral("closeout"),
        QStringLiteral("surplus"),     QStringLiteral("value"),     QStringLiteral("prime"),
        QStringLiteral("top"),         QStringLiteral("king"),      QStringLiteral("smart"),
        QStringLiteral("happy"),       QStringLiteral("global"),    QStringLiteral("golden"),
        QStringLiteral("star"),        QStringLiteral("sunny")};
    return list;
}

const QStringList& secondParts()
{
    static const QStringList list = {
        QStringLiteral("deals"),   QStringLiteral("lots"),    QStringLiteral("supply"), QStringLiteral("store"),
        QStringLiteral("trading"), QStringLiteral("express"), QStringLiteral("depot"),  QStringLiteral("mart"),
        QStringLiteral("goods"),   QStringLiteral("resale"),  QStringLiteral("finds"),  QStringLiteral("bargains"),
        QStringLiteral("stock"),   QStringLiteral("hub"),     QStringLiteral("shop"),   QStringLiteral("warehouse")};
    return list;
}

QString capitalised(const QString& word)
{
    return word.left(1).toUpper() + word.mid(1);
}

QString sellerName(Rng& rng)
{
    static const QStringList joins = {QString(), QStringLiteral("."), QStringLiteral("-"), QStringLiteral("_")};
    QString first = rng.pick(firstParts());
    QString second = rng.pick(secondParts());
    switch (rng.below(4)) {
    case 0:
        break;
    case 1:
        first = capitalised(first);
        second = capitalised(second);
        break;
    case 2:
        first = first.toUpper();
        break;
    default:
        second = capitalised(second);
        break;
    }
    QString name = first + rng.pick(joins) + second;
    if (rng.chance(0.5))
        name += rng.pick(joins) + QString::number(rng.between(1, 2024));
    return name;
}

QString userIdOf(Rng& rng)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 16; ++i)
        id += QLatin1Char(kAlphabet[rng.below(36)]);
    return id;
}

void drawFeedback(Rng& rng, Seller& seller)
{
    // A few new sellers; the rest spread evenly on a logarithmic scale.
    if (rng.chance(0.06)) {
        seller.feedbackScore = rng.between(0, 4);
        seller.positivePercent = seller.feedbackScore == 0 ? 0.0 : 100.0;
        return;
    }
    seller.feedbackScore = int(std::lround(std::pow(10.0, rng.between(1.0, 5.0))));
    if (rng.chance(0.05))
        seller.positivePercent = 0.0; // no ratings in the last twelve months
    else if (rng.chance(0.1))
        seller.positivePercent = std::round(rng.between(85.0, 97.0) * 10) / 10;
    else
        seller.positivePercent = std::round(rng.between(97.0, 100.0) * 10) / 10;
}

// The share of a site's sellers who sell from abroad: on the United States
// site the recorded answers had 92 of 212 lots in China.
double abroadShare(int siteId)
{
    return siteId == 0 ? 0.43 : 0.25;
}

} // namespace

SellerPool::SellerPool(quint64 seed, int siteIndex, int siteId)
{
    Rng rng(Rng::mix(seed ^ 0x53454C4C455253ULL, quint64(siteIndex) + 1));
    const AbroadPlaces& abroad = abroadPlacesFor(homeCountryOf(siteId));
    QSet<QString> taken;
    m_sellers.reserve(kSize);
    while (m_sellers.size() < kSize) {
        Seller seller;
        seller.name = sellerName(rng);
        if (taken.contains(seller.name.toLower()))
            seller.name += QString::number(m_sellers.size());
        taken.insert(seller.name.toLower());
        seller.userId = userIdOf(rng);
        seller.shownById = siteId == 0 && rng.chance(0.3);
        drawFeedback(rng, seller);
        // Every so many sellers in turn, so the share of lots abroad does
        // not hang on whether the few biggest sellers happened to be.
        const double share = abroadShare(siteId);
        const qsizetype i = m_sellers.size();
        if (std::floor(double(i + 1) * share + 0.5) > std::floor(double(i) * share + 0.5))
            seller.abroad = abroad.places.at(rng.weighted(abroad.weights));
        m_sellers.append(seller);
    }
}

const Seller& SellerPool::pick(Rng& rng) const
{
    // Cubing a uniform number crowds the picks to the front: the first 1 %
    // of sellers get about a fifth of the lots.
    const double u = rng.unit();
    return m_sellers.at(std::min(kSize - 1, int(kSize * u * u * u)));
}

} // namespace quorvel::service
