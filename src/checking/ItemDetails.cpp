/*
 * Collects the extra details of a lot, keeps them in table auction_details and reads them back for
 * an alert. setDetailField fills an ItemDetails one element at a time; storeItemDetails then
 * writes it with a relist mark worked out from its first listing and its start. Rows carry the run
 * token of the check that wrote them, so sweepItemDetails belongs after all of a check's lots are
 * stored, with the same token. loadItemDetails and relistedItemIds read what is left.
 */
#include "checking/ItemDetails.h"

#include "checking/LocalTime.h"
#include "storage/SqlQuery.h"

#include <array>
#include <utility>

namespace quorvel {

namespace {

// The primary key is what makes INSERT OR REPLACE below overwrite a lot's row from an earlier
// check instead of adding a second one. NOCASE makes ids that differ only in the case of ASCII
// letters the same lot.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS auction_details ("
    "parent INTEGER NOT NULL, ebayid TEXT NOT NULL COLLATE NOCASE, seller TEXT, feedbackScore TEXT, "
    "positivePercent TEXT, country TEXT, postalCode TEXT, distance TEXT, distanceUnit TEXT, conditionId TEXT, "
    "conditionName TEXT, shippingType TEXT, shippingCost TEXT, shippingCurrency TEXT, originTime TEXT, "
    "listingType TEXT, relisted INTEGER NOT NULL DEFAULT 0, token TEXT, PRIMARY KEY (parent, ebayid))");
const QString kStore = QStringLiteral(
    "INSERT OR REPLACE INTO auction_details (parent, ebayid, seller, feedbackScore, positivePercent, country, "
    "postalCode, distance, distanceUnit, conditionId, conditionName, shippingType, shippingCost, shippingCurrency, "
    "originTime, listingType, relisted, token) "
    "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12,:S13,:S14,:S15,:S16,:S17)");
// Deletes the alert's rows that carry another token, which are the lots the current run did not
// write again. Rows of other alerts are untouched.
const QString kSweep = QStringLiteral("DELETE FROM auction_details WHERE token<>:S0 AND parent=:S1");
const QString kSelect = QStringLiteral("SELECT * FROM auction_details WHERE parent=:S0");
const QString kRelisted = QStringLiteral("SELECT ebayid FROM auction_details WHERE parent=:S0 AND relisted=1");

// The longest text kept of any detail: the service sends far less.
constexpr qsizetype kFieldCap = 200;

using Field = QString ItemDetails::*;
// Maps element names to members, so a further plain text detail needs a row here, a larger array
// size, and a column in the create, store and load code. The distance unit and shipping currency
// are absent because they arrive as attributes of another element.
const std::array<std::pair<const char*, Field>, 12> kFields = {{
    {"SellerUserID", &ItemDetails::seller},
    {"SellerFeedbackScore", &ItemDetails::feedbackScore},
    {"SellerPositivePercent", &ItemDetails::positivePercent},
    {"Country", &ItemDetails::country},
    {"PostalCode", &ItemDetails::postalCode},
    {"Distance", &ItemDetails::distance},
    {"ConditionID", &ItemDetails::conditionId},
    {"ConditionDisplayName", &ItemDetails::conditionName},
    {"ShippingType", &ItemDetails::shippingType},
    {"ShippingCost", &ItemDetails::shippingCost},
    {"OriginTime", &ItemDetails::originTime},
    {"ListingType", &ItemDetails::listingType},
}};

} // namespace

QString ItemDetails::locationText() const
{
    // Each part brings its separator only when text stands before it: a lot with nothing but a
    // distance of "12.5" and no unit gives "12.5 mi", without a leading comma.
    QString text = country;
    if (!postalCode.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + postalCode;
    if (!distance.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + distance + QLatin1Char(' ')
                + (distanceUnit.isEmpty() ? QStringLiteral("mi") : distanceUnit);
    return text;
}

QString ItemDetails::conditionText() const
{
    return conditionName.isEmpty() ? conditionId : conditionName;
}

void setDetailField(ItemDetails& details, const QString& elementName, const QString& text, const QString& attribute)
{
    for (const auto& [name, field] : kFields) {
        if (elementName == QLatin1String(name)) {
            details.*field = text.left(kFieldCap);
            // The attribute belongs to these two elements only; for any other it is dropped. It is
            // cut to 8 characters, as the text is to kFieldCap.
            if (field == &ItemDetails::distance)
                details.distanceUnit = attribute.left(8);
            else if (field == &ItemDetails::shippingCost)
                details.shippingCurrency = attribute.left(8);
            return;
        }
    }
}

bool isRelisted(const ItemDetails& details, const QString& startTime)
{
    const std::optional<QDateTime> origin = parseServiceTime(details.originTime);
    const std::optional<QDateTime> start = parseServiceTime(startTime);
    // Both times must parse, else the lot counts as not relisted. The difference is signed and the
    // limit is exclusive: a start 60 seconds after the first listing is no relist, 61 seconds is
    // one, and a start before it never is.
    return origin && start && origin->secsTo(*start) > 60;
}

bool ensureItemDetailsTable()
{
    SqlQuery query;
    return sqlExec(query, kCreate);
}

void storeItemDetails(qint32 alertId, const QString& itemId, const ItemDetails& d, const QString& startTime,
                      const QString& runToken)
{
    SqlQuery query;
    // The 18 values are bound by position to S0 to S17, so their order must follow the column list
    // of kStore. The relist mark is worked out here because the start time is not stored in this
    // table and could not be compared later.
    sqlExec(query, kStore,
            {alertId, itemId, d.seller, d.feedbackScore, d.positivePercent, d.country, d.postalCode, d.distance,
             d.distanceUnit, d.conditionId, d.conditionName, d.shippingType, d.shippingCost, d.shippingCurrency,
             d.originTime, d.listingType, isRelisted(d, startTime), runToken});
}

void sweepItemDetails(qint32 alertId, const QString& runToken)
{
    SqlQuery query;
    sqlExec(query, kSweep, {runToken, alertId});
}

QHash<QString, StoredDetails> loadItemDetails(qint32 alertId)
{
    SqlQuery query;
    sqlSelect(query, kSelect, {alertId});
    QHash<QString, StoredDetails> stored;
    stored.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        StoredDetails row;
        const auto column = [&query](const char* name) { return query.text(QLatin1String(name)); };
        ItemDetails& d = row.details;
        d.seller = column("seller");
        d.feedbackScore = column("feedbackScore");
        d.positivePercent = column("positivePercent");
        d.country = column("country");
        d.postalCode = column("postalCode");
        d.distance = column("distance");
        d.distanceUnit = column("distanceUnit");
        d.conditionId = column("conditionId");
        d.conditionName = column("conditionName");
        d.shippingType = column("shippingType");
        d.shippingCost = column("shippingCost");
        d.shippingCurrency = column("shippingCurrency");
        d.originTime = column("originTime");
        d.listingType = column("listingType");
        row.relisted = query.yesNo(QStringLiteral("relisted"));
        // Unlike the table's key, the hash compares ids with case, so look a lot up by its id as
        // stored.
        stored.insert(column("ebayid"), row);
    }
    return stored;
}

QSet<QString> relistedItemIds(qint32 alertId)
{
    SqlQuery query;
    sqlSelect(query, kRelisted, {alertId});
    QSet<QString> ids;
    for (; !query.eof(); query.next())
        ids.insert(query.text(QStringLiteral("ebayid")));
    return ids;
}

} // namespace quorvel
