#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

class SqlQuery;

// Listing type codes (searchtype).
enum SearchType : qint32 { kAllAuctions = 0, kBuyItNow = 1 };

// One row of the table "alerts": a named, saved search.
struct AlertRecord
{
    qint32 id = 0;
    QString name;
    QString keywords;
    qint32 searchType = kAllAuctions;
    qint32 timeWindow = 0; // index into timeWindowTexts()
    QString categoryId; // marketplace category id; empty = none
    bool useCategory = false;
    bool automaticMode = false;
    qint32 intervalCode = 0; // index into intervalTexts()
    bool searchDescriptions = false;
    bool includeMisspellings = false;
    bool paypalOnly = false;
    QString minPrice;
    QString maxPrice;
    QString site; // one of siteNames(); empty until first save
    bool playSound = false;
    // "Tell price drops": kept beside the row in the settings store
    // (PriceDropOption.h). alertFromRow leaves it false; loadAllAlerts and
    // the alerts file carry it.
    bool priceDrops = false;
};

// The texts the editor lists for each code, in code order.
const QStringList& searchTypeTexts(); // "All Auctions", "Buy It Now"
const QStringList& timeWindowTexts(); // "5 minutes" .. "Anytime"
const QStringList& intervalTexts(); // "5 Minutes" .. "1 Hour"
const QStringList& siteNames(); // "Australia" .. "United States"
inline const QString kDefaultSite = QStringLiteral("United States");

// Seconds of the time window with this code; any code outside the list
// (no selection included) means "Anytime", 290 days.
qint64 timeWindowSeconds(qint32 timeWindow);

// Milliseconds between automatic checks: 0 when automatic mode is off or the
// code is outside the interval list.
qint64 intervalOf(bool automaticMode, qint32 intervalCode);

// The site entry that equals the stored text without regard to case, or the
// default site when none does.
QString siteEntryFor(const QString& storedCountry);

// Reads the alert with this id ("SELECT * FROM alerts WHERE id=:S0").
std::optional<AlertRecord> loadAlert(qint32 id);

// Whether a stored alert already carries this name (see sameAlertName).
bool alertNameTaken(const QString& name);
// The alertNameKey of every stored alert.
QSet<QString> storedAlertNameKeys();

// The record of the row the query stands on.
AlertRecord alertFromRow(const SqlQuery& query);

} // namespace quorvel
