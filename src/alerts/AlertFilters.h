#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel {

// A local pickup area: lots offered for pickup within the radius of a
// postal code.
struct PickupArea
{
    QString country; // two-letter code
    QString postalCode;
    int radius = 0;
    bool kilometres = false; // else miles

    friend bool operator==(const PickupArea&, const PickupArea&) = default;
};

// What an alert asks of a lot beyond its words and options: its seller, the
// seller's feedback, where it lies, its condition and its shipping; how it
// treats lots listed again; how long before a watched auction's end it
// reminds. Kept in table "alert_filters" beside the alert's record, one row
// for an alert that has any of them; every part is off unless set.
struct AlertFilters
{
    QStringList sellers; // only from these (names or immutable user ids)
    QStringList excludedSellers; // never from these
    int minFeedbackScore = 0; // 0: no minimum
    std::optional<double> minPositivePercent;
    QString itemCountry; // located in this country
    std::optional<PickupArea> pickup;
    QList<int> conditionIds;
    bool freeShippingOnly = false;
    QString shipsToCountry;
    bool markRelists = false; // recognise lots listed again
    bool tellRelistsAsNew = false; // a marked relist still gets the new-items notice
    int reminderMinutes = 10; // before a watched auction ends

    friend bool operator==(const AlertFilters&, const AlertFilters&) = default;

    // Whether the service is asked to limit the search.
    bool limitsSearch() const;
    // Whether the check reads and keeps the lots' details: an alert that
    // limits its search or marks relists. An alert that does neither sends,
    // reads and stores exactly what it did before there were filters.
    bool readsDetails() const { return limitsSearch() || markRelists; }
};

inline constexpr int kMaxSellersPerList = 250;
inline constexpr int kMaxPickupRadius = 1000;
inline constexpr int kMinReminderMinutes = 5;
inline constexpr int kMaxReminderMinutes = 60;
inline constexpr int kDefaultReminderMinutes = 10;

// The condition ids the marketplace knows, with the name the editor shows.
struct ConditionChoice
{
    int id;
    QString name;
};
const QList<ConditionChoice>& conditionChoices();
bool isConditionId(int id);

// Whether the text is a two-letter country code ("GB", never "UK").
bool isCountryCode(const QString& code);
// "GB United Kingdom", one line a country, for the editor to offer.
QStringList countryChoices();
// The two-letter code at the start of what the user typed or picked,
// upper-cased: "gb", "GB United Kingdom" and " GB " all give "GB".
QString countryCodeOf(const QString& typed);

// The names of a seller list as typed: separated by blanks, line breaks or
// semicolons, each once (compared without regard to case). *problem says
// why the list cannot be used (no name, too many, a name with "|", "," or a
// quote); listName names the list in it.
QStringList sellerListOf(const QString& typed, const QString& listName, QString* problem);

// Why these filters cannot be saved, in words for the user; empty when they
// can. Never guesses a narrower or wider filter than the one typed.
QString filtersProblem(const AlertFilters& filters);

// A line or two saying what the filters do, for the editor's tab.
QString filtersSummary(const AlertFilters& filters);

// Creates the table when the database has none yet (an older database).
bool ensureAlertFiltersTable();
// The filters of an alert; all off when it has none or they cannot be read.
AlertFilters loadAlertFilters(qint32 alertId);
// Stores them (no row when every part is off). Returns whether it was stored.
bool saveAlertFilters(qint32 alertId, const AlertFilters& filters);

} // namespace quorvel
