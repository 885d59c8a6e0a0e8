/*
 * Reads alerts from the database into AlertRecord values and translates their stored codes into
 * texts, seconds and milliseconds. The text lists and the number tables belong together by
 * position. Name checks compare keys made by alertNameKey, not the names as stored.
 */
#include "alerts/AlertRecord.h"

#include "alerts/AlertRules.h"
#include "storage/SqlQuery.h"

namespace quorvel {

const QStringList& searchTypeTexts()
{
    static const QStringList texts{QStringLiteral("All Auctions"), QStringLiteral("Buy It Now")};
    return texts;
}

// The positions match kSeconds in timeWindowSeconds: entry 3, "1 hour", is 3600 there. "Anytime"
// has to stay last, because it is the one position beyond that table.
const QStringList& timeWindowTexts()
{
    static const QStringList texts{QStringLiteral("5 minutes"),  QStringLiteral("10 minutes"),
                                   QStringLiteral("30 minutes"), QStringLiteral("1 hour"),
                                   QStringLiteral("12 hours"),   QStringLiteral("1 day"),
                                   QStringLiteral("Anytime")};
    return texts;
}

// The positions match kIntervals in intervalOf: entry 1, "15 Minutes", is 900000 milliseconds.
const QStringList& intervalTexts()
{
    static const QStringList texts{QStringLiteral("5 Minutes"), QStringLiteral("15 Minutes"),
                                   QStringLiteral("30 Minutes"), QStringLiteral("45 Minutes"),
                                   QStringLiteral("1 Hour")};
    return texts;
}

const QStringList& siteNames()
{
    static const QStringList names{
        QStringLiteral("Australia"),   QStringLiteral("Belgium"),        QStringLiteral("Canada"),
        QStringLiteral("eBay Motors"), QStringLiteral("France"),         QStringLiteral("Hong Kong"),
        QStringLiteral("India"),       QStringLiteral("Italy"),          QStringLiteral("Singapore"),
        QStringLiteral("Spain"),       QStringLiteral("United Kingdom"), QStringLiteral("United States")};
    return names;
}

// Code 6, and any other code outside the table, gives 25056000 seconds, which is 290 days.
qint64 timeWindowSeconds(qint32 timeWindow)
{
    static constexpr qint64 kSeconds[] = {300, 600, 1800, 3600, 43200, 86400};
    constexpr qint64 kAnytimeSeconds = 25056000;
    if (timeWindow < 0 || timeWindow >= qint32(std::size(kSeconds)))
        return kAnytimeSeconds;
    return kSeconds[timeWindow];
}

// The result is 0 when automatic mode is off or the code is out of range, so an unknown code never
// starts a fast interval.
qint64 intervalOf(bool automaticMode, qint32 intervalCode)
{
    static constexpr qint64 kIntervals[] = {300000, 900000, 1800000, 2700000, 3600000};
    if (!automaticMode || intervalCode < 0 || intervalCode >= qint32(std::size(kIntervals)))
        return 0;
    return kIntervals[intervalCode];
}

// Returns the list's own spelling, so "united states" becomes "United States"; an empty or unknown
// country gives kDefaultSite.
QString siteEntryFor(const QString& storedCountry)
{
    for (const QString& site : siteNames()) {
        if (site.compare(storedCountry, Qt::CaseInsensitive) == 0)
            return site;
    }
    return kDefaultSite;
}

// Reads the row the query stands on and does not move it, so the caller must have checked eof()
// first. Two columns are easily confused: "Eautomatic" is the switch, "automatic" the interval
// code.
AlertRecord alertFromRow(const SqlQuery& query)
{
    AlertRecord alert;
    alert.id = query.integer(QStringLiteral("id"));
    alert.name = query.text(QStringLiteral("name"));
    alert.keywords = query.text(QStringLiteral("keywords"));
    alert.searchType = query.integer(QStringLiteral("searchtype"));
    alert.timeWindow = query.integer(QStringLiteral("startedwithin"));
    alert.categoryId = query.text(QStringLiteral("category"));
    alert.useCategory = query.yesNo(QStringLiteral("usecategory"));
    alert.automaticMode = query.yesNo(QStringLiteral("Eautomatic"));
    alert.intervalCode = query.integer(QStringLiteral("automatic"));
    alert.searchDescriptions = query.yesNo(QStringLiteral("searchdesc"));
    alert.includeMisspellings = query.yesNo(QStringLiteral("misspellings"));
    alert.paypalOnly = query.yesNo(QStringLiteral("listedpaypal"));
    alert.minPrice = query.text(QStringLiteral("minPrice"));
    alert.maxPrice = query.text(QStringLiteral("maxPrice"));
    alert.site = query.text(QStringLiteral("country"));
    alert.playSound = query.yesNo(QStringLiteral("audio"));
    return alert;
}

std::optional<AlertRecord> loadAlert(qint32 id)
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT * FROM alerts WHERE id=:S0"), {id});
    if (query.eof())
        return std::nullopt;
    return alertFromRow(query);
}

// Each call reads all names again; to test many names, fetch storedAlertNameKeys once and look
// them up in it.
bool alertNameTaken(const QString& name)
{
    return storedAlertNameKeys().contains(alertNameKey(name));
}

// Names with the same key fall together, so the set can be smaller than the number of alerts.
QSet<QString> storedAlertNameKeys()
{
    SqlQuery query;
    sqlSelect(query, QStringLiteral("SELECT name FROM alerts"));
    QSet<QString> keys;
    keys.reserve(query.rowCount());
    for (; !query.eof(); query.next())
        keys.insert(alertNameKey(query.text(QStringLiteral("name"))));
    return keys;
}

} // namespace quorvel
