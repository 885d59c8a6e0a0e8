/*
 * Makes up marketplace listings on demand from a seed, a site index and a serial number, so that a
 * listing can be made again from its item id instead of being stored. A serial stands for one slot
 * of time on a site: serialAt turns a time into a serial, begin draws the times, and make goes on
 * with the same random stream for the title, prices and details. Relisted lots use a second stream
 * and their own range of ids. The order of draws is part of the result: moving, adding or dropping
 * one changes the listings that a seed gives.
 */
#include "ListingGenerator.h"

#include "Conditions.h"
#include "Places.h"
#include "Sites.h"
#include "Vocabulary.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace quorvel::service {

namespace {

constexpr qint64 kEpochMs = 946684800000LL; // 2000-01-01T00:00:00Z
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// First listings take ids from here up to kRelistIdBase, and relisted lots from there up to
// kItemIdLimit, so an id alone tells which kind it is.
constexpr qint64 kItemIdBase = 110000000000LL;
constexpr qint64 kItemIdLimit = 1000000000000000LL;
constexpr int kTitleLimit = 80;

// Far-off serials (from made-up item ids) must not overflow the clock.
qint64 clampedMs(double ms)
{
    // The bounds lie well inside the range of qint64 (about 9.2e18), which leaves room to add the
    // listing's days afterwards.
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
    // The cents of the value are replaced, not rounded: 12.70 with the ending 0.5 becomes 12.50. A
    // value below 1 with the ending 0.0 would give 0, hence the floor of 0.99.
    const double price = std::floor(value) + rng.pick(endings);
    return std::max(price, 0.99);
}

QString shortenTitle(QString title)
{
    title = title.simplified();
    while (title.size() > kTitleLimit) {
        // The search starts at index 80, so a space right after the 80th character keeps all 80.
        // With no space to cut at, the title is cut hard at the limit.
        const qsizetype cut = title.lastIndexOf(QLatin1Char(' '), kTitleLimit);
        title.truncate(cut > 0 ? cut : kTitleLimit);
    }
    return title;
}

// The title, and in *conditionWord the condition it names, if any.
QString makeTitle(Rng& rng, const ProductFamily& family, const QString& product, int quantity, QString* conditionWord)
{
    // Brand, condition and extra are drawn before the pattern, even if the pattern then leaves
    // some of them out, so the number of draws here is the same for each pattern.
    const QString brand = rng.pick(family.brands);
    const QString condition = rng.pick(conditions());
    const QString extra = rng.pick(titleExtras());
    const QString qty = QString::number(quantity);
    const int pattern = rng.weighted({14, 10, 6, 8, 10, 4, 8, 2, 5, 6});
    // One entry for each pattern below, in the same order, the last for the default case. A new or
    // changed pattern needs its entry and its weight changed too, or the condition id will not fit
    // the title. The word comes from the pattern, so it stands even if shortenTitle cuts it off
    // the title.
    static constexpr bool kNamesCondition[] = {true, true, false, false, true, true, true, false, false, false};
    *conditionWord = kNamesCondition[pattern] ? condition : (pattern == 8 ? QStringLiteral("New") : QString());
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
    // The first arg call fills %1 to %3 in one go, and the second then fills the lowest marker
    // left, %4. A sentence or place that itself held a marker such as %1 would upset this.
    return QStringLiteral("%1 Item location: %2. %3 Ships within %4 business days; combined shipping available.")
        .arg(rng.pick(sentences()), place,
             payPal ? QStringLiteral("Payment by PayPal within 3 days.")
                    : QStringLiteral("Payment by bank transfer or cash on pickup."))
        .arg(rng.between(1, 5));
}

// A condition id and name that fit the condition word of the title; one
// drawn by how often each comes up when the title names none.
std::pair<int, QString> conditionFor(Rng& rng, const QString& word)
{
    // The two lists run in parallel: weights[i] belongs to ids[i], so they must have the same
    // length.
    struct Fit
    {
        QList<int> ids;
        QList<int> weights;
    };
    // Keys must match the condition words exactly, case included. A word that is not here, the
    // empty one among them, falls back to anyCondition.
    static const QHash<QString, Fit> fits = {
        {QStringLiteral("NEW"), {{1000}, {1}}},
        {QStringLiteral("New"), {{1000}, {1}}},
        {QStringLiteral("New in Box"), {{1000}, {1}}},
        {QStringLiteral("Brand New"), {{1000}, {1}}},
        {QStringLiteral("NWT"), {{1000}, {1}}},
        {QStringLiteral("Sealed"), {{1000}, {1}}},
        {QStringLiteral("Used"), {{3000, 4000, 5000, 6000}, {6, 2, 2, 1}}},
        {QStringLiteral("Refurbished"), {{2000, 2010, 2020, 2030, 2500}, {2, 1, 1, 1, 3}}},
        {QStringLiteral("Mixed Condition"), {{3000, 1500}, {3, 1}}},
        {QStringLiteral("Untested"), {{7000, 3000}, {2, 1}}},
        {QStringLiteral("For Parts"), {{7000}, {1}}},
        {QStringLiteral("Customer Returns"), {{1500, 1750, 2750}, {3, 1, 1}}},
        {QStringLiteral("Overstock"), {{1000, 1500}, {3, 1}}},
        {QStringLiteral("Closeout"), {{1000, 1500}, {3, 1}}},
    };
    // The weights add up to 100, so each reads as a percentage: 40 for id 1000, 25 for id 3000.
    static const Fit anyCondition = {{1000, 1500, 1750, 2500, 2750, 3000, 4000, 5000, 6000, 7000},
                                     {40, 8, 2, 4, 3, 25, 4, 4, 2, 8}};
    // Built once, at the first call. Each id used in the tables above must be found here with at
    // least one name, as the lookup below takes a name by index.
    static const QHash<int, QStringList> names = [] {
        QHash<int, QStringList> byId;
        for (const Condition& condition : allConditions())
            byId.insert(condition.id, condition.names);
        return byId;
    }();
    const auto fit = fits.constFind(word);
    const Fit& choice = fit == fits.constEnd() ? anyCondition : *fit;
    const int id = choice.ids.at(rng.weighted(choice.weights));
    // Sellers name the same condition their own ways; a sealed lot says so.
    const QStringList& known = names[id];
    // For "Sealed" the draws 0, 1 and 2 all give the third name, and higher ones stand. This needs
    // id 1000 to have at least three names, with the ones from the third on fitting a sealed lot.
    const int first = word == QLatin1String("Sealed") ? 2 : 0;
    return {id, known.at(std::max(first, rng.below(int(known.size()))))};
}

// A price of shipping in the site's currency.
double shippingPrice(Rng& rng, double perUsDollar)
{
    static const QList<double> usual = {4.99, 5.99, 7.50, 9.99, 12.99, 14.95, 19.99, 29.99};
    // Converted first and then rounded to cents: 9.99 at a rate of 0.8 is 7.992 and becomes 7.99.
    return std::round(rng.pick(usual) * perUsDollar * 100) / 100;
}

// A title as sellers write it again: another case, another separator, the
// same words.
QString retyped(Rng& rng, const QString& title)
{
    // For a plain ASCII title each of the three forms gives the same normalizedWords text, so a
    // word search treats the retyped title like the first one as long as shortenTitle has nothing
    // to cut.
    switch (rng.below(3)) {
    case 0:
        return title.toUpper();
    case 1:
        return QString(title).replace(QStringLiteral(" - "), QStringLiteral(" ")) + QStringLiteral("!");
    default: {
        QStringList words = title.split(QLatin1Char(' '));
        for (QString& word : words)
            word = word.left(1).toUpper() + word.mid(1).toLower();
        return words.join(QLatin1Char(' '));
    }
    }
}

constexpr qint64 kRelistIdBase = 500000000000000LL;
// The chance that a relisting is drawn at all; makeRelist then also asks that the first listing
// got no bids.
constexpr double kRelistChance = 0.3;

} // namespace

// The rate becomes the length of a serial's slot: 2 listings a minute give 30000 ms. The lower
// bound keeps a rate of zero or less from dividing by zero or turning time backwards.
ListingGenerator::ListingGenerator(quint64 seed, double perMinute, const CategoryTree& tree)
    : m_seed(seed), m_intervalMs(60000.0 / std::max(perMinute, 1e-6))
{
    for (const ProductFamily& family : productFamilies()) {
        const int department = tree.topLevelNamed(family.department);
        QList<QList<int>> perProduct;
        for (const QString& product : family.products) {
            // The leaves come from the category named after the product, or else from the whole
            // department, or else from the first category of the tree. Only an empty tree leaves a
            // product without any, and make needs at least one to pick from.
            QList<int> leaves = tree.leavesUnder(tree.childNamed(department, product));
            if (leaves.isEmpty())
                leaves = tree.leavesUnder(department);
            if (leaves.isEmpty() && !tree.all().isEmpty())
                leaves = {tree.all().first().id};
            // Appended even when empty, so that m_leaves keeps the same indexes as
            // productFamilies() and its products.
            perProduct.append(leaves);
        }
        m_leaves.append(perProduct);
    }
    Q_ASSERT(allSites().size() == kSiteCount);
}

const SellerPool& ListingGenerator::sellersOf(int siteIndex) const
{
    // A site's pool is made at its first use. Callers that arrive together wait until it is ready,
    // and if making it throws, the next call tries again.
    std::call_once(m_sellersMade.at(size_t(siteIndex)), [&] {
        m_sellers.at(size_t(siteIndex)) = std::make_unique<SellerPool>(m_seed, siteIndex, allSites().at(siteIndex).id);
    });
    return *m_sellers.at(size_t(siteIndex));
}

qint64 ListingGenerator::serialAt(qint64 ms) const
{
    // Rounds down, so times before the epoch give negative serials. With slots of 30000 ms, 75000
    // ms after the epoch is 2.5 slots and gives serial 2.
    return qint64(std::floor(double(ms - kEpochMs) / m_intervalMs));
}

// Draws only the times and returns the stream as it stands after them. timing stops there and make
// goes on from there, which is why both agree on start and end; further draws belong after this
// call, not in front of it.
Rng ListingGenerator::begin(int siteIndex, qint64 serial, Timing* timing) const
{
    Rng rng(Rng::mix(m_seed, quint64(siteIndex) + 1, quint64(serial)));
    // The start falls at a random point of the serial's slot: serial 2 with a draw of 0.5 and
    // slots of 30000 ms starts 75000 ms after the epoch.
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

// siteIndex is a position in allSites(), not a site id. Titles, prices and details continue the
// stream that begin has started.
Listing ListingGenerator::make(int siteIndex, qint64 serial) const
{
    Timing t{};
    Rng rng = begin(siteIndex, serial, &t);
    const SiteInfo& site = allSites().at(siteIndex);
    const QList<ProductFamily>& families = productFamilies();

    QList<int> eligible;
    for (int i = 0; i < families.size(); ++i) {
        // Motors families go to the motors site alone and the others to the remaining sites, so
        // the vocabulary needs at least one family of each kind.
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
    QString conditionWord;
    l.title = shortenTitle(makeTitle(rng, family, family.products.at(productIndex), quantity, &conditionWord));
    l.location = rng.pick(site.sellerPlaces);
    l.acceptsPayPal = rng.chance(0.85);
    l.hasPicture = rng.chance(0.88);
    l.categoryId = rng.pick(m_leaves.at(familyIndex).at(productIndex));
    const QString description = makeDescription(rng, l.location, l.acceptsPayPal);
    // Descriptions repeat a lot: 7 sentences, 2 payment texts and at most 5 shipping times make no
    // more than 70 for a place. Taking text and words from the table shares one copy among
    // listings and saves normalizing the text again.
    auto shared = m_descriptionWords.constFind(description);
    if (shared == m_descriptionWords.constEnd())
        shared = m_descriptionWords.insert(description, normalizedWords(description));
    l.description = shared.key();
    l.descriptionWords = shared.value();

    // The worth of the whole lot in the site's currency, from which the prices below are derived:
    // 50 pieces at 2 dollars, a spread of 1.2 and a rate of 0.8 give 96.
    const double value = family.unitPriceUsd * quantity * rng.between(0.4, 1.6) * site.perUsDollar;
    if (t.format == ListingFormat::FixedPrice) {
        l.startPrice = sellerPrice(rng, value * rng.between(0.9, 1.4));
    } else {
        l.startPrice = rng.chance(0.4) ? 0.99 : sellerPrice(rng, value * rng.between(0.1, 0.6));
        l.finalBids = rng.chance(0.2) ? 0 : rng.between(1, 35);
        // Without bids the final price is the opening one, and with bids it is never below it, so
        // the price from stateAt does not fall as the auction runs.
        l.finalPrice = l.finalBids == 0 ? l.startPrice
                                        : std::max(l.startPrice, std::round(value * rng.between(0.6, 1.3) * 100) / 100);
        if (t.format == ListingFormat::AuctionWithBuyItNow)
            l.buyItNowPrice = sellerPrice(rng, std::max(value, l.startPrice) * rng.between(1.1, 1.6));
    }
    l.titleWords = normalizedWords(l.title);
    // Comes last because it reads the location, description and start time set above, and may
    // replace the first two.
    drawDetails(rng, siteIndex, conditionWord, l);
    return l;
}

void ListingGenerator::drawDetails(Rng& rng, int siteIndex, const QString& conditionWord, Listing& l) const
{
    const SiteInfo& site = allSites().at(siteIndex);
    const Seller& seller = sellersOf(siteIndex).pick(rng);
    ListingDetails& d = l.details;
    // With shownById both fields hold the user id, so sellerIs then finds the lot by the id and
    // not by the name.
    d.seller = seller.shownById ? seller.userId : seller.name;
    d.sellerUserId = seller.userId;
    d.feedbackScore = seller.feedbackScore;
    d.positivePercent = seller.positivePercent;

    // May be null for a location without a known place; country, postal code and coordinates then
    // stay empty, and the lot fails a pickup search.
    const Place* place = seller.abroad ? seller.abroad : placeOfLocation(l.location);
    if (seller.abroad) {
        // The lot lies where its seller is; its page says so.
        const QString home = l.location;
        l.location = place->locationText();
        l.description.replace(home, l.location);
        // The text has changed, so its words have to be looked up or made again; otherwise a
        // search would still find the old place.
        auto shared = m_descriptionWords.constFind(l.description);
        if (shared == m_descriptionWords.constEnd())
            shared = m_descriptionWords.insert(l.description, normalizedWords(l.description));
        l.description = shared.key();
        l.descriptionWords = shared.value();
    }
    if (place) {
        d.country = place->country;
        d.postalCode = place->postalCode;
        d.latitude = place->latitude;
        d.longitude = place->longitude;
    }
    const bool abroad = seller.abroad != nullptr;
    d.localPickup = !abroad && rng.chance(0.2);
    std::tie(d.conditionId, d.conditionName) = conditionFor(rng, conditionWord);
    d.returnsAccepted = rng.chance(abroad ? 0.4 : 0.65);

    // The weights stand in the order of the shipping types in the array below. A seller abroad has
    // weight 0 for Calculated and PickupOnly, so such a lot is not turned into a pickup lot
    // further down.
    const int shipping = abroad ? rng.weighted({70, 30, 0, 0}) : rng.weighted({35, 50, 10, 5});
    d.shippingType = std::array{ShippingType::Free, ShippingType::Flat, ShippingType::Calculated,
                                ShippingType::PickupOnly}[size_t(shipping)];
    // A pickup-only lot gets no cost at all rather than 0, which keeps it apart from free
    // shipping.
    if (d.shippingType == ShippingType::Free)
        d.shippingCost = 0.0;
    else if (d.shippingType != ShippingType::PickupOnly)
        d.shippingCost = shippingPrice(rng, site.perUsDollar);
    if (d.shippingType == ShippingType::PickupOnly) {
        d.localPickup = true;
        d.shipsTo.clear();
    } else if (rng.chance(abroad ? 0.8 : 0.4)) {
        // shipsTo stays empty here, as the flag alone answers the delivery filter.
        d.shipsWorldwide = true;
    } else {
        // The country of the site, not of the seller: a seller abroad ships at least to the site's
        // own buyers. Skipping it in the loop below keeps it from being listed twice.
        const QString home = homeCountryOf(site.id);
        d.shipsTo = {home};
        if (abroad) {
            for (const char* country : {"US", "GB", "AU", "CA", "DE"}) {
                if (home != QLatin1String(country) && rng.chance(0.5))
                    d.shipsTo << QLatin1String(country);
            }
        }
    }
    d.originMs = l.startMs;
}

Rng ListingGenerator::beginRelist(int siteIndex, qint64 serial) const
{
    // The changed seed gives relisting a stream of its own, so its draws leave the first listing
    // as it was.
    return Rng(Rng::mix(m_seed ^ 0x52454C495354ULL, quint64(siteIndex) + 1, quint64(serial)));
}

std::optional<ListingGenerator::Timing> ListingGenerator::drawRelistTiming(Rng& rng, int siteIndex, qint64 serial) const
{
    if (!rng.chance(kRelistChance))
        return std::nullopt;
    static const QList<int> days = {1, 3, 5, 7};
    Timing t = timing(siteIndex, serial);
    // The lot comes back between 600 and 172800 seconds, that is ten minutes to two days, after
    // its first listing ended.
    t.startMs = t.endMs + rng.between(10 * 60, 2 * 24 * 3600) * 1000LL;
    t.endMs = t.startMs + days.at(rng.weighted({10, 30, 25, 35})) * kDayMs;
    return t;
}

// Gives the times without making the listing, so it cannot know about bids: a result here does not
// mean that makeRelist will return a lot.
std::optional<ListingGenerator::Timing> ListingGenerator::relistTiming(int siteIndex, qint64 serial) const
{
    Rng rng = beginRelist(siteIndex, serial);
    return drawRelistTiming(rng, siteIndex, serial);
}

// original must be what make gave for the same site and serial. The times are drawn again first,
// which gives the same values as relistTiming and brings the stream to the point where title and
// prices follow.
std::optional<Listing> ListingGenerator::makeRelist(int siteIndex, qint64 serial, const Listing& original) const
{
    Rng rng = beginRelist(siteIndex, serial);
    const std::optional<Timing> t = drawRelistTiming(rng, siteIndex, serial);
    // Only a lot that did not sell comes back.
    if (!t || original.finalBids > 0)
        return std::nullopt;
    // Whatever is not set below carries over, such as the seller, description, category, condition
    // and shipping.
    Listing l = original;
    l.itemId = relistItemIdOf(siteIndex, serial);
    l.startMs = t->startMs;
    l.endMs = t->endMs;
    l.title = shortenTitle(retyped(rng, original.title));
    l.titleWords = normalizedWords(l.title);
    if (l.format == ListingFormat::FixedPrice) {
        // Asks 3 to 20 percent less than before, until sellerPrice sets the ending.
        l.startPrice = sellerPrice(rng, original.startPrice * rng.between(0.8, 0.97));
    } else {
        l.startPrice = sellerPrice(rng, original.startPrice * rng.between(0.6, 1.0));
        l.finalBids = rng.chance(0.5) ? 0 : rng.between(1, 20);
        l.finalPrice = l.finalBids == 0 ? l.startPrice
                                        : std::max(l.startPrice,
                                                   std::round(original.startPrice * rng.between(1.0, 2.5) * 100) / 100);
        if (l.format == ListingFormat::AuctionWithBuyItNow)
            l.buyItNowPrice = sellerPrice(rng, std::max(original.buyItNowPrice * 0.9, l.startPrice * 1.1));
    }
    // The first listing's time stays, as the marketplace keeps it.
    l.details.originMs = original.details.originMs ? original.details.originMs : original.startMs;
    return l;
}

qint64 ListingGenerator::itemIdOf(int siteIndex, qint64 serial)
{
    // With 5 sites, serial 7 on site 3 gets offset 7 * 5 + 3 = 38, and decoding gives 38 % 5 = 3
    // and 38 / 5 = 7. Adding or reordering sites therefore changes what existing ids mean. A
    // negative serial falls below the base and cannot be decoded.
    return kItemIdBase + serial * allSites().size() + siteIndex;
}

qint64 ListingGenerator::relistItemIdOf(int siteIndex, qint64 serial)
{
    return kRelistIdBase + serial * allSites().size() + siteIndex;
}

bool ListingGenerator::decodeItemId(qint64 itemId, int* siteIndex, qint64* serial)
{
    // On false the outputs are left untouched. True only says that the id is in range: its serial
    // may lie far in the future, so the caller has to look at the listing's times.
    if (itemId < kItemIdBase || itemId >= kRelistIdBase)
        return false;
    const qint64 offset = itemId - kItemIdBase;
    *siteIndex = int(offset % allSites().size());
    *serial = offset / allSites().size();
    return true;
}

bool ListingGenerator::decodeRelistId(qint64 itemId, int* siteIndex, qint64* serial)
{
    // Takes over exactly where decodeItemId stops, so no id is accepted by both. True does not
    // mean that the lot was relisted; makeRelist decides that.
    if (itemId < kRelistIdBase || itemId >= kItemIdLimit)
        return false;
    const qint64 offset = itemId - kRelistIdBase;
    *siteIndex = int(offset % allSites().size());
    *serial = offset / allSites().size();
    return true;
}

} // namespace quorvel::service
