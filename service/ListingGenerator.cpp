#include "ListingGenerator.h"

#include "Sites.h"
#include "Vocabulary.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace quorvel::service {

namespace {

constexpr qint64 kEpochMs = 946684800000LL; // 2000-01-01T00:00:00Z
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr qint64 kItemIdBase = 110000000000LL;
constexpr qint64 kItemIdLimit = 1000000000000000LL;
constexpr int kTitleLimit = 80;

// Far-off serials (from made-up item ids) must not overflow the clock.
qint64 clampedMs(double ms)
{
    return qint64(std::clamp(ms, -4.0e18, 4.0e18));
}

const QStringList& sentences()
{
    static const QStringList list = {
        QStringLiteral("Perfect for resellers, flea markets and online shops."),
        QStringLiteral("All items are genuine and come from a store closeout."),
        QStringLiteral("Please see the picture for the kind of items you will receive."),
        QStringLiteral("Mixed models and colours as pictured."),
        QStringLiteral("Great for gifts, parties and stocking fillers."),
        QStringLiteral("Everything has been checked and counted before packing."),
        QStringLiteral("Sold as a lot only, no single pieces."),
    };
    return list;
}

// A lot price as sellers write them: whole, .50, .95 or .99.
double sellerPrice(Rng& rng, double value)
{
    static const QList<double> endings = {0.99, 0.0, 0.5, 0.95, 0.99};
    const double price = std::floor(value) + rng.pick(endings);
    return std::max(price, 0.99);
}

QString shortenTitle(QString title)
{
    title = title.simplified();
    while (title.size() > kTitleLimit) {
        const qsizetype cut = title.lastIndexOf(QLatin1Char(' '), kTitleLimit);
        title.truncate(cut > 0 ? cut : kTitleLimit);
    }
    return title;
}

QString makeTitle(Rng& rng, const ProductFamily& family, const QString& product, int quantity)
{
    const QString brand = rng.pick(family.brands);
    const QString condition = rng.pick(conditions());
    const QString extra = rng.pick(titleExtras());
    const QString qty = QString::number(quantity);
    const int pattern = rng.weighted({14, 10, 6, 8, 10, 4, 8, 2, 5, 6});
    switch (pattern) {
    case 0:
        return QStringLiteral("Wholesale Lot %1 %2 %3 %4").arg(qty, brand, product, condition);
    case 1:
        return QStringLiteral("%1 pcs %2 %3 - Wholesale Lot - %4").arg(qty, brand, product, condition);
    case 2:
        return QStringLiteral("WHOLESALE LOT OF %1 %2 %3").arg(qty, product.toUpper(), extra.toUpper());
    case 3:
        return QStringLiteral("%1 %2 x%3 Bulk Wholesale Lot %4").arg(brand, product, qty, extra);
    case 4:
        return QStringLiteral("Lot of %1 %2 %3 %4 %5").arg(qty, brand, product, condition, extra);
    case 5:
        return QStringLiteral("Job Lot %1 %2 %3").arg(qty, product, condition);
    case 6:
        return QStringLiteral("%1 %2 %3 Wholesale lot %4 %5").arg(qty, product, brand, extra, condition);
    case 7:
        return QStringLiteral("Wholesale Lot %1 Price List Inside %2 Units").arg(product, qty);
    case 8:
        return QStringLiteral("New %1 %2 Lot (%3) Resale").arg(brand, product, qty);
    default:
        return QStringLiteral("Huge Wholesale Lot %1 Assorted %2 %3").arg(qty, product, extra);
    }
}

QString makeDescription(Rng& rng, const QString& place, bool payPal)
{
    return QStringLiteral("%1 Item location: %2. %3 Ships within %4 business days; combined shipping available.")
        .arg(rng.pick(sentences()), place,
             payPal ? QStringLiteral("Payment by PayPal within 3 days.")
                    : QStringLiteral("Payment by bank transfer or cash on pickup."))
        .arg(rng.between(1, 5));
}

} // namespace

ListingGenerator::ListingGenerator(quint64 seed, double perMinute, const CategoryTree& tree)
    : m_seed(seed), m_intervalMs(60000.0 / std::max(perMinute, 1e-6))
{
    for (const ProductFamily& family : productFamilies()) {
        const int department = tree.topLevelNamed(family.department);
        QList<QList<int>> perProduct;
        for (const QString& product : family.products) {
            QList<int> leaves = tree.leavesUnder(tree.childNamed(department, product));
            if (leaves.isEmpty())
                leaves = tree.leavesUnder(department);
            if (leaves.isEmpty() && !tree.all().isEmpty())
                leaves = {tree.all().first().id};
            perProduct.append(leaves);
        }
        m_leaves.append(perProduct);
    }
}

qint64 ListingGenerator::serialAt(qint64 ms) const
{
    return qint64(std::floor(double(ms - kEpochMs) / m_intervalMs));
}

Rng ListingGenerator::begin(int siteIndex, qint64 serial, Timing* timing) const
{
    Rng rng(Rng::mix(m_seed, quint64(siteIndex) + 1, quint64(serial)));
    timing->startMs = clampedMs(double(kEpochMs) + std::floor((double(serial) + rng.unit()) * m_intervalMs));
    static const QList<ListingFormat> formats = {ListingFormat::Auction, ListingFormat::AuctionWithBuyItNow,
                                                 ListingFormat::FixedPrice};
    timing->format = formats.at(rng.weighted({45, 20, 35}));
    static const QList<int> days = {1, 3, 5, 7};
    const int length = timing->format == ListingFormat::FixedPrice ? days.at(rng.weighted({10, 30, 20, 40}))
                                                                   : days.at(rng.weighted({35, 30, 15, 20}));
    timing->endMs = timing->startMs + length * kDayMs;
    return rng;
}

ListingGenerator::Timing ListingGenerator::timing(int siteIndex, qint64 serial) const
{
    Timing t{};
    begin(siteIndex, serial, &t);
    return t;
}

Listing ListingGenerator::make(int siteIndex, qint64 serial) const
{
    Timing t{};
    Rng rng = begin(siteIndex, serial, &t);
    const SiteInfo& site = allSites().at(siteIndex);
    const QList<ProductFamily>& families = productFamilies();

    QList<int> eligible;
    for (int i = 0; i < families.size(); ++i) {
        if (families.at(i).motorsOnly == (site.id == kMotorsSiteId))
            eligible.append(i);
    }
    const int familyIndex = rng.pick(eligible);
    const ProductFamily& family = families.at(familyIndex);
    const int productIndex = rng.below(int(family.products.size()));
    const int quantity = rng.pick(lotSizes());

    Listing l;
    l.itemId = itemIdOf(siteIndex, serial);
    l.siteId = site.id;
    l.currency = site.currency;
    l.startMs = t.startMs;
    l.endMs = t.endMs;
    l.format = t.format;
    l.title = shortenTitle(makeTitle(rng, family, family.products.at(productIndex), quantity));
    l.location = rng.pick(site.sellerPlaces);
    l.acceptsPayPal = rng.chance(0.85);
    l.hasPicture = rng.chance(0.88);
    l.categoryId = rng.pick(m_leaves.at(familyIndex).at(productIndex));
    const QString description = makeDescription(rng, l.location, l.acceptsPayPal);
    auto shared = m_descriptionWords.constFind(description);
    if (shared == m_descriptionWords.constEnd())
        shared = m_descriptionWords.insert(description, normalizedWords(description));
    l.description = shared.key();
    l.descriptionWords = shared.value();

    const double value = family.unitPriceUsd * quantity * rng.between(0.4, 1.6) * site.perUsDollar;
    if (t.format == ListingFormat::FixedPrice) {
        l.startPrice = sellerPrice(rng, value * rng.between(0.9, 1.4));
    } else {
        l.startPrice = rng.chance(0.4) ? 0.99 : sellerPrice(rng, value * rng.between(0.1, 0.6));
        l.finalBids = rng.chance(0.2) ? 0 : rng.between(1, 35);
        l.finalPrice = l.finalBids == 0 ? l.startPrice
                                        : std::max(l.startPrice, std::round(value * rng.between(0.6, 1.3) * 100) / 100);
        if (t.format == ListingFormat::AuctionWithBuyItNow)
            l.buyItNowPrice = sellerPrice(rng, std::max(value, l.startPrice) * rng.between(1.1, 1.6));
    }
    l.titleWords = normalizedWords(l.title);
    return l;
}

qint64 ListingGenerator::itemIdOf(int siteIndex, qint64 serial)
{
    return kItemIdBase + serial * allSites().size() + siteIndex;
}

bool ListingGenerator::decodeItemId(qint64 itemId, int* siteIndex, qint64* serial)
{
    if (itemId < kItemIdBase || itemId >= kItemIdLimit)
        return false;
    const qint64 offset = itemId - kItemIdBase;
    *siteIndex = int(offset % allSites().size());
    *serial = offset / allSites().size();
    return true;
}

} // namespace quorvel::service
