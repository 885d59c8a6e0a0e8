#pragma once

// The stand-in marketplace answering from listings of the simulated one, as
// the Browse API answers for them: item summaries with seller, place,
// condition and shipping, and the contract's field filters applied on its
// side. So the same listings can be asked for through both marketplaces of
// the service and the answers compared.

#include "BrowseStandIn.h"
#include "ListingFilters.h"
#include "ListingSearch.h"
#include "SearchAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <vector>

namespace quorvel::service::test {

inline QJsonObject browseMoney(double value, const QString& currency)
{
    return QJsonObject{{QStringLiteral("value"), QString::number(value, 'f', 2)},
                       {QStringLiteral("currency"), currency}};
}

// How the Browse API shows a listing in a search answer. withOrigin: the
// answer carries itemOriginDate (the marketplace leaves it out at times).
inline QJsonObject itemSummaryOf(const Listing& l, qint64 nowMs, bool withOrigin,
                                 const std::optional<PickupArea>& pickup = std::nullopt)
{
    const ListingState state = stateAt(l, nowMs);
    const ListingDetails& d = l.details;
    QJsonArray options;
    if (l.format != ListingFormat::FixedPrice)
        options << QStringLiteral("AUCTION");
    if (state.buyItNowPrice)
        options << QStringLiteral("FIXED_PRICE");
    const QString id = QString::number(l.itemId);
    QJsonObject item{
        {QStringLiteral("itemId"), QStringLiteral("v1|%1|0").arg(id)},
        {QStringLiteral("legacyItemId"), id},
        {QStringLiteral("title"), l.title},
        {QStringLiteral("price"), browseMoney(state.buyItNowPrice.value_or(state.currentPrice), l.currency)},
        {QStringLiteral("buyingOptions"), options},
        {QStringLiteral("itemWebUrl"), QStringLiteral("https://www.ebay.com/itm/") + id},
        {QStringLiteral("itemCreationDate"), serviceTime(l.startMs)},
        {QStringLiteral("itemEndDate"), serviceTime(l.endMs)},
        {QStringLiteral("seller"),
         QJsonObject{{QStringLiteral("username"), d.seller},
                     {QStringLiteral("feedbackScore"), d.feedbackScore.value_or(0)},
                     {QStringLiteral("feedbackPercentage"), QString::number(d.positivePercent.value_or(0), 'f', 1)}}},
        {QStringLiteral("itemLocation"),
         QJsonObject{{QStringLiteral("postalCode"), d.postalCode}, {QStringLiteral("country"), d.country}}},
        {QStringLiteral("conditionId"), QString::number(d.conditionId)},
        {QStringLiteral("condition"), d.conditionName},
    };
    if (l.format != ListingFormat::FixedPrice) {
        item.insert(QStringLiteral("currentBidPrice"), browseMoney(state.currentPrice, l.currency));
        item.insert(QStringLiteral("bidCount"), state.bidCount);
    }
    if (d.shippingCost)
        item.insert(
            QStringLiteral("shippingOptions"),
            QJsonArray{QJsonObject{{QStringLiteral("shippingCostType"), d.shippingType == ShippingType::Calculated
                                                                            ? QStringLiteral("CALCULATED")
                                                                            : QStringLiteral("FIXED")},
                                   {QStringLiteral("shippingCost"), browseMoney(*d.shippingCost, l.currency)}}});
    if (withOrigin)
        item.insert(QStringLiteral("itemOriginDate"), serviceTime(d.originMs));
    if (pickup) {
        if (const std::optional<double> distance = pickupDistance(d, *pickup))
            item.insert(
                QStringLiteral("distanceFromPickupLocation"),
                QJsonObject{{QStringLiteral("value"), QString::number(*distance, 'f', 1)},
                            {QStringLiteral("unitOfMeasure"),
                             pickup->unit == DistanceUnit::Kilometres ? QStringLiteral("km") : QStringLiteral("mi")}});
    }
    return item;
}

// What the contract's filters ask, read back from the call as the API reads
// them. Only the parts the listings can be asked by.
inline ListingFilters filtersAsked(const BrowseStandIn::Asked& a)
{
    const QHash<QString, QString> f = BrowseStandIn::filtersOf(a);
    ListingFilters filters;
    filters.sellers = BrowseStandIn::setMembers(f.value(QStringLiteral("sellers")));
    filters.excludedSellers = BrowseStandIn::setMembers(f.value(QStringLiteral("excludeSellers")));
    filters.itemCountry = f.value(QStringLiteral("itemLocationCountry"));
    if (f.contains(QStringLiteral("pickupCountry")))
        filters.pickup = PickupArea{
            f.value(QStringLiteral("pickupCountry")), f.value(QStringLiteral("pickupPostalCode")),
            f.value(QStringLiteral("pickupRadius")).toInt(),
            f.value(QStringLiteral("pickupRadiusUnit")) == QLatin1String("km") ? DistanceUnit::Kilometres
                                                                               : DistanceUnit::Miles};
    for (const QString& id : BrowseStandIn::setMembers(f.value(QStringLiteral("conditionIds"))))
        filters.conditionIds << id.toInt();
    filters.freeShippingOnly = f.value(QStringLiteral("maxDeliveryCost")) == QLatin1String("0");
    filters.deliveryCountry = f.value(QStringLiteral("deliveryCountry"));
    return filters;
}

// A search answer over the listings: those running at nowMs, of the buying
// options asked, whose titles hold every word of q and that pass the
// filters, in the order asked, at most `limit`. The feedback minimum is no
// filter of the API and is not applied here.
inline StandInReply listingsReply(const BrowseStandIn::Asked& a, const std::vector<Listing>& listings, qint64 nowMs,
                                  const std::function<bool(const Listing&)>& withOrigin)
{
    const ListingFilters filters = filtersAsked(a);
    const QString options = BrowseStandIn::filtersOf(a).value(QStringLiteral("buyingOptions"));
    const QByteArrayList words = normalizedWords(a.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded))
                                     .split(' ');
    std::vector<const Listing*> hits;
    for (const Listing& l : listings) {
        if (!isActive(l, nowMs))
            continue;
        const bool auction = l.format != ListingFormat::FixedPrice;
        if ((auction && !options.contains(QLatin1String("AUCTION")))
            || (!auction && !options.contains(QLatin1String("FIXED_PRICE"))))
            continue;
        if (!std::all_of(words.begin(), words.end(),
                         [&l](const QByteArray& w) { return w.isEmpty() || l.titleWords.contains(' ' + w + ' '); }))
            continue;
        if (filters.any() && !passesListingFilters(l.details, filters))
            continue;
        hits.push_back(&l);
    }
    const SortOrder sort = a.query.queryItemValue(QStringLiteral("sort")) == QLatin1String("newlyListed")
                               ? SortOrder::NewlyListed
                               : SortOrder::EndingSoonest;
    std::sort(hits.begin(), hits.end(),
              [&](const Listing* x, const Listing* y) { return comesBefore(*x, *y, sort, nowMs); });
    const int limit = a.query.queryItemValue(QStringLiteral("limit")).toInt();
    QJsonArray items;
    for (const Listing* l : hits) {
        if (items.size() >= limit)
            break;
        items.append(itemSummaryOf(*l, nowMs, withOrigin(*l), filters.pickup));
    }
    return {200, QJsonDocument(QJsonObject{{QStringLiteral("total"), qint64(hits.size())},
                                           {QStringLiteral("limit"), limit},
                                           {QStringLiteral("itemSummaries"), items}})
                     .toJson(QJsonDocument::Compact)};
}

} // namespace quorvel::service::test
