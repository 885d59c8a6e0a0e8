#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace quorvel {

// What the answer tells of a lot beyond the fields of table "auctions", for
// an alert that reads the lots' details (AlertFilters::readsDetails): its
// seller, place, condition, shipping and first listing. Texts as the
// service sent them, not escaped; empty where it said nothing.
struct ItemDetails
{
    QString seller;
    QString feedbackScore;
    QString positivePercent;
    QString country;
    QString postalCode;
    QString distance;
    QString distanceUnit;
    QString conditionId;
    QString conditionName;
    QString shippingType;
    QString shippingCost;
    QString shippingCurrency;
    QString originTime; // when the lot was first listed (service time)
    QString listingType; // "Chinese" for an auction

    bool any() const { return !seller.isEmpty() || !country.isEmpty() || !conditionId.isEmpty(); }
    // "US 752**, 12.5 mi": where the lot lies, as the results show it.
    QString locationText() const;
    // "Brand New", else the id.
    QString conditionText() const;
};

// Stores the text of an item's child element into its detail field;
// elements of other names are ignored. attribute: the "unit" of Distance or
// the "currencyID" of ShippingCost.
void setDetailField(ItemDetails& details, const QString& elementName, const QString& text, const QString& attribute);

// A lot listed again after it did not sell: its first listing lies more
// than a minute before its own start.
bool isRelisted(const ItemDetails& details, const QString& startTime);

// The table of the details, beside "auctions" and keyed like it (alert and
// item id); its rows carry the run token of the check that wrote them and
// are swept with the alert's rows.
bool ensureItemDetailsTable();
// Writes the lot's details (replacing those of a check before), with its
// relist mark. Runs inside the check's transaction.
void storeItemDetails(qint32 alertId, const QString& itemId, const ItemDetails& details, const QString& startTime,
                      const QString& runToken);
void sweepItemDetails(qint32 alertId, const QString& runToken);

struct StoredDetails
{
    ItemDetails details;
    bool relisted = false;
};
// The alert's stored details by item id.
QHash<QString, StoredDetails> loadItemDetails(qint32 alertId);
// The item ids of the alert's lots marked as relisted.
QSet<QString> relistedItemIds(qint32 alertId);

} // namespace quorvel
