/*
 * Checks, describes and stores the filters of an alert. Typed sellers and countries are turned
 * into list entries and codes by sellerListOf and countryCodeOf; filtersProblem then judges a
 * whole AlertFilters, and saveAlertFilters writes it as one row that loadAlertFilters reads back.
 * Saving does not check anything itself: it joins lists with "|" and relies on the earlier check
 * having refused that sign in names. The table must exist before loading or saving, which
 * ensureAlertFiltersTable sees to.
 */
#include "alerts/AlertFilters.h"

#include "storage/SqlQuery.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace quorvel {

namespace {

// The alert id is the primary key, so an alert has at most one row. The lists are kept as text
// joined by "|", and the percentage is text so that an empty value can mean "no minimum", distinct
// from 0.
const QString kCreate = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS alert_filters ("
    "alert INTEGER PRIMARY KEY, sellers TEXT, excludeSellers TEXT, minFeedbackScore INTEGER, "
    "minPositivePercent TEXT, itemCountry TEXT, pickupCountry TEXT, pickupPostalCode TEXT, pickupRadius INTEGER, "
    "pickupUnit TEXT, conditionIds TEXT, freeShipping INTEGER, shipsTo TEXT, markRelists INTEGER, "
    "tellRelists INTEGER, reminderMinutes INTEGER)");
const QString kSelect = QStringLiteral("SELECT * FROM alert_filters WHERE alert=:S0");
// The placeholders follow the column order here, and saveAlertFilters passes its values in the
// same order. A new column has to be added to kCreate, to this statement, to the saved values and
// to loadAlertFilters together; kCreate leaves a table that already exists as it is.
const QString kStore = QStringLiteral(
    "INSERT OR REPLACE INTO alert_filters (alert, sellers, excludeSellers, minFeedbackScore, minPositivePercent, "
    "itemCountry, pickupCountry, pickupPostalCode, pickupRadius, pickupUnit, conditionIds, freeShipping, shipsTo, "
    "markRelists, tellRelists, reminderMinutes) "
    "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12,:S13,:S14,:S15)");
const QString kDelete = QStringLiteral("DELETE FROM alert_filters WHERE alert=:S0");

// The characters a seller name cannot hold: the marketplace's list syntax
// and quotes of every kind.
const QString kRefusedInNames = QStringLiteral("|,{}\"'`\u2018\u2019\u201C\u201D");

QString quoted(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

QString percentText(double percent)
{
    return QLocale::c().toString(percent, 'f', 1);
}

// Returns the first problem found, or an empty text. An empty list passes, since filters without
// sellers are valid; sellerListOf adds its own refusal for that case.
QString sellerNameProblem(const QStringList& names, const QString& listName)
{
    if (names.size() > kMaxSellersPerList)
        return QStringLiteral("%1 holds %2 names; the marketplace takes at most %3.")
            .arg(quoted(listName))
            .arg(names.size())
            .arg(kMaxSellersPerList);
    for (const QString& name : names) {
        // The message is filled by one arg call with two texts, so a "%2" inside a user's name is
        // not taken for the second placeholder. Names are cut to 60 characters to keep the message
        // readable.
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return kRefusedInNames.contains(c); }))
            return QStringLiteral("The seller name %1 in %2 holds a sign no seller name has (\"|\", \",\", a brace "
                                  "or a quote). Separate the names by blanks or line breaks.")
                .arg(quoted(name.left(60)), quoted(listName));
        // A name of exactly 64 UTF-16 units still passes.
        if (name.size() > 64
            || std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            return QStringLiteral("The seller name %1 in %2 is no seller name: at most 64 letters, digits and "
                                  "signs.")
                .arg(quoted(name.left(60)), quoted(listName));
    }
    return {};
}

QString countryProblem(const QString& code, const QString& what)
{
    if (isCountryCode(code))
        return {};
    // "UK" has the right form but is not the code of the United Kingdom, so this likely slip gets
    // its own hint; for other codes the placeholder is filled with nothing.
    const QString hint = code == QLatin1String("UK") ? QStringLiteral(" (the United Kingdom is GB)") : QString();
    return QStringLiteral("%1 is no country code the marketplace knows%2. Give %3 as a two-letter code such as US, "
                          "GB or CN.")
        .arg(quoted(code), hint, what);
}

// An id that is not in the table is shown as its number, so a stored row with such an id still
// gives a readable summary.
QString conditionName(int id)
{
    for (const ConditionChoice& choice : conditionChoices()) {
        if (choice.id == id)
            return choice.name;
    }
    return QString::number(id);
}

} // namespace

// Relist handling and the reminder time are left out because they do not narrow the search;
// readsDetails adds markRelists on its own. The percentage counts as soon as it is set, even at 0,
// while a feedback score counts only above 0.
bool AlertFilters::limitsSearch() const
{
    return !sellers.isEmpty() || !excludedSellers.isEmpty() || minFeedbackScore > 0 || minPositivePercent
           || !itemCountry.isEmpty() || pickup || !conditionIds.isEmpty() || freeShippingOnly
           || !shipsToCountry.isEmpty();
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<ConditionChoice>& conditionChoices()
{
    static const QList<ConditionChoice> choices = {
        {1000, QStringLiteral("New")},
        {1500, QStringLiteral("Open box")},
        {1750, QStringLiteral("New with defects")},
        {2000, QStringLiteral("Certified refurbished")},
        {2010, QStringLiteral("Excellent - Refurbished")},
        {2020, QStringLiteral("Very Good - Refurbished")},
        {2030, QStringLiteral("Good - Refurbished")},
        {2500, QStringLiteral("Seller refurbished")},
        {2750, QStringLiteral("Like New")},
        {3000, QStringLiteral("Used")},
        {4000, QStringLiteral("Used - Very Good")},
        {5000, QStringLiteral("Used - Good")},
        {6000, QStringLiteral("Used - Acceptable")},
        {7000, QStringLiteral("For parts or not working")},
    };
    return choices;
}

bool isConditionId(int id)
{
    const QList<ConditionChoice>& choices = conditionChoices();
    return std::any_of(choices.begin(), choices.end(), [id](const ConditionChoice& c) { return c.id == id; });
}

// The pattern admits only two capital letters, so "gb" fails here and has to go through
// countryCodeOf first. AnyTerritory is Qt's answer for a code it does not know, which turns away
// pairs that merely look right.
bool isCountryCode(const QString& code)
{
    static const QRegularExpression form(QStringLiteral("^[A-Z]{2}$"));
    return form.match(code).hasMatch() && QLocale::codeToTerritory(code) != QLocale::AnyTerritory;
}

QStringList countryChoices()
{
    QStringList choices;
    // Counting starts at 1 because 0 is AnyTerritory. Territories whose code is not two letters,
    // such as the numeric code for the world, are dropped by isCountryCode.
    for (int t = 1; t <= int(QLocale::LastTerritory); ++t) {
        const auto territory = QLocale::Territory(t);
        const QString code = QLocale::territoryToCode(territory);
        if (isCountryCode(code))
            choices << code + QLatin1Char(' ') + QLocale::territoryToString(territory);
    }
    choices.removeDuplicates();
    // Each line begins with its code, so the order is by code and not by country name: "CH
    // Switzerland" comes before "DE Germany".
    choices.sort();
    return choices;
}

// Trimming comes first, since a leading blank would make the first section empty. The result is
// not checked: "united kingdom" gives "UNITED", which filtersProblem refuses later, and empty
// input stays empty.
QString countryCodeOf(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    return trimmed.section(QLatin1Char(' '), 0, 0).toUpper();
}

// A comma does not separate names: "anna,bob" stays one name and is refused by sellerNameProblem.
// *problem is written on every call, empty when the list can be used, so the pointer must not be
// null. The names are returned even when there is a problem.
QStringList sellerListOf(const QString& typed, const QString& listName, QString* problem)
{
    static const QRegularExpression separators(QStringLiteral("[\\s;]+"));
    QStringList names;
    QSet<QString> seen;
    for (const QString& name : typed.split(separators, Qt::SkipEmptyParts)) {
        // The first spelling wins: "Anna anna; bob" gives "Anna" and "bob". Repeats are gone
        // before the names are counted against kMaxSellersPerList.
        if (!seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            names << name;
        }
    }
    if (names.isEmpty())
        *problem = QStringLiteral("Type at least one seller's name or user id for %1, or clear it.")
                       .arg(quoted(listName));
    else
        *problem = sellerNameProblem(names, listName);
    return names;
}

// The checks stop at the first problem, so the user is told of one at a time. Nothing is corrected
// here; the filters are left as given.
QString filtersProblem(const AlertFilters& f)
{
    for (const auto& [names, listName] : {std::pair{&f.sellers, QStringLiteral("Only from these sellers")},
                                          std::pair{&f.excludedSellers, QStringLiteral("Never from these sellers")}}) {
        if (const QString problem = sellerNameProblem(*names, listName); !problem.isEmpty())
            return problem;
    }
    if (f.minFeedbackScore < 0)
        return QStringLiteral("The lowest feedback score cannot be below 0.");
    // The range is written as a negated "inside" test so that NaN is refused too: both comparisons
    // are false for it, whereas testing for below 0 or above 100 would let it through.
    if (f.minPositivePercent && !(*f.minPositivePercent >= 0 && *f.minPositivePercent <= 100))
        return QStringLiteral("The lowest positive feedback is a percentage from 0 to 100.");
    if (!f.itemCountry.isEmpty()) {
        if (const QString problem = countryProblem(f.itemCountry, QStringLiteral("the country lots lie in"));
            !problem.isEmpty())
            return problem;
    }
    if (f.pickup) {
        // A country and a pickup area exclude each other; the country that lots ship to may be
        // combined with either.
        if (!f.itemCountry.isEmpty())
            return QStringLiteral("Choose lots located in a country or lots for local pickup, not both.");
        if (const QString problem = countryProblem(f.pickup->country, QStringLiteral("the pickup country"));
            !problem.isEmpty())
            return problem;
        const QString& code = f.pickup->postalCode;
        if (code.isEmpty())
            return QStringLiteral("Give the postal code the pickup radius is measured from.");
        // Blanks are looked for before the general form so that the message can offer the code in
        // usable form: for "AB1 2CD" it suggests "AB12CD".
        if (std::any_of(code.begin(), code.end(), [](QChar c) { return c.isSpace(); }))
            return QStringLiteral("Write the postal code %1 without spaces (%2): the marketplace takes it so.")
                .arg(quoted(code), quoted(QString(code).remove(QRegularExpression(QStringLiteral("\\s")))));
        if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]{2,10}$")).match(code).hasMatch())
            return QStringLiteral("The postal code %1 is no postal code: 2 to 10 letters and digits.")
                .arg(quoted(code));
        // The lower bound of 1 also matters for storage, because loadAlertFilters reads a radius
        // of 0 as "no pickup area".
        if (f.pickup->radius < 1 || f.pickup->radius > kMaxPickupRadius)
            return QStringLiteral("The pickup radius runs from 1 to %1 %2.")
                .arg(kMaxPickupRadius)
                .arg(f.pickup->kilometres ? QStringLiteral("kilometres") : QStringLiteral("miles"));
    }
    for (const int id : f.conditionIds) {
        if (!isConditionId(id))
            return QStringLiteral("The condition %1 does not exist. Choose conditions from the list.").arg(id);
    }
    if (!f.shipsToCountry.isEmpty()) {
        if (const QString problem = countryProblem(f.shipsToCountry, QStringLiteral("the country lots ship to"));
            !problem.isEmpty())
            return problem;
    }
    if (f.reminderMinutes < kMinReminderMinutes || f.reminderMinutes > kMaxReminderMinutes)
        return QStringLiteral("A reminder comes %1 to %2 minutes before the auction ends.")
            .arg(kMinReminderMinutes)
            .arg(kMaxReminderMinutes);
    return {};
}

// Builds one part for each filter that is set and joins them with a middle dot. A single seller is
// named, several are only counted.
QString filtersSummary(const AlertFilters& f)
{
    QStringList parts;
    if (!f.sellers.isEmpty())
        parts << (f.sellers.size() == 1 ? QStringLiteral("Only from %1").arg(f.sellers.first())
                                        : QStringLiteral("Only from %1 sellers").arg(f.sellers.size()));
    if (!f.excludedSellers.isEmpty())
        parts << (f.excludedSellers.size() == 1
                      ? QStringLiteral("Never from %1").arg(f.excludedSellers.first())
                      : QStringLiteral("Never from %1 sellers").arg(f.excludedSellers.size()));
    if (f.minFeedbackScore > 0)
        parts << QStringLiteral("Feedback score %1 or more").arg(f.minFeedbackScore);
    if (f.minPositivePercent)
        parts << QStringLiteral("%1 % positive or more").arg(percentText(*f.minPositivePercent));
    if (!f.itemCountry.isEmpty())
        parts << QStringLiteral("Located in %1").arg(f.itemCountry);
    if (f.pickup)
        parts << QStringLiteral("Local pickup within %1 %2 of %3 (%4)")
                     .arg(f.pickup->radius)
                     .arg(f.pickup->kilometres ? QStringLiteral("km") : QStringLiteral("mi"), f.pickup->postalCode,
                          f.pickup->country);
    if (!f.conditionIds.isEmpty()) {
        QStringList names;
        for (const int id : f.conditionIds)
            names << conditionName(id);
        parts << names.join(QStringLiteral(", "));
    }
    if (f.freeShippingOnly)
        parts << QStringLiteral("Free shipping");
    if (!f.shipsToCountry.isEmpty())
        parts << QStringLiteral("Ships to %1").arg(f.shipsToCountry);
    if (f.markRelists)
        parts << (f.tellRelistsAsNew ? QStringLiteral("Relisted lots marked and told")
                                     : QStringLiteral("Relisted lots marked, not told"));
    // This test stands before the reminder is added, so an alert whose only change is a reminder
    // of 15 minutes still says that it has no filters, followed by the reminder part.
    if (parts.isEmpty())
        parts << QStringLiteral("No filters: every lot the search finds is told.");
    // The initial value of reminderMinutes in AlertFilters and kDefaultReminderMinutes are written
    // separately and have to agree, or untouched filters would show a reminder part.
    if (f.reminderMinutes != kDefaultReminderMinutes)
        parts << QStringLiteral("Watched auctions remind %1 minutes before their end").arg(f.reminderMinutes);
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool ensureAlertFiltersTable()
{
    SqlQuery query;
    return sqlExec(query, kCreate);
}

// An alert without a row gets the defaults, which is the counterpart of saveAlertFilters deleting
// the row of default filters. Values are taken as stored, without a pass through filtersProblem.
AlertFilters loadAlertFilters(qint32 alertId)
{
    SqlQuery query;
    sqlSelect(query, kSelect, {alertId});
    AlertFilters f;
    if (query.eof())
        return f;
    // Skipping empty parts matters for an empty column: splitting an empty text would otherwise
    // give one empty name, and limitsSearch would take the list as set.
    const auto list = [&query](const char* column) {
        return query.text(QLatin1String(column)).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    };
    f.sellers = list("sellers");
    f.excludedSellers = list("excludeSellers");
    f.minFeedbackScore = query.integer(QStringLiteral("minFeedbackScore"));
    // An empty text fails to convert and leaves the minimum unset, while "0.0" converts and sets a
    // minimum of 0.
    bool ok = false;
    const double percent = query.text(QStringLiteral("minPositivePercent")).toDouble(&ok);
    if (ok)
        f.minPositivePercent = percent;
    f.itemCountry = query.text(QStringLiteral("itemCountry"));
    // The radius alone decides whether there is a pickup area. The unit cannot, as "mi" is also
    // written when there is none.
    if (query.integer(QStringLiteral("pickupRadius")) != 0)
        f.pickup = PickupArea{query.text(QStringLiteral("pickupCountry")),
                              query.text(QStringLiteral("pickupPostalCode")),
                              query.integer(QStringLiteral("pickupRadius")),
                              query.text(QStringLiteral("pickupUnit")) == QLatin1String("km")};
    for (const QString& id : list("conditionIds"))
        f.conditionIds << id.toInt();
    f.freeShippingOnly = query.yesNo(QStringLiteral("freeShipping"));
    f.shipsToCountry = query.text(QStringLiteral("shipsTo"));
    f.markRelists = query.yesNo(QStringLiteral("markRelists"));
    f.tellRelistsAsNew = query.yesNo(QStringLiteral("tellRelists"));
    f.reminderMinutes = query.integer(QStringLiteral("reminderMinutes"));
    return f;
}

bool saveAlertFilters(qint32 alertId, const AlertFilters& f)
{
    SqlQuery query;
    // The comparison covers every field, so a changed reminder alone is enough to keep a row. As
    // missing rows stand for the defaults, changing a default in AlertFilters also changes all
    // alerts that have no row.
    if (f == AlertFilters{})
        return sqlExec(query, kDelete, {alertId});
    QStringList ids;
    for (const int id : f.conditionIds)
        ids << QString::number(id);
    // Without a pickup area an empty one is stored, whose radius of 0 tells loadAlertFilters to
    // leave pickup unset.
    const PickupArea pickup = f.pickup.value_or(PickupArea{});
    return sqlExec(query, kStore,
                   {alertId, f.sellers.join(QLatin1Char('|')), f.excludedSellers.join(QLatin1Char('|')),
                    f.minFeedbackScore, f.minPositivePercent ? percentText(*f.minPositivePercent) : QString(),
                    f.itemCountry, pickup.country, pickup.postalCode, pickup.radius,
                    pickup.kilometres ? QStringLiteral("km") : QStringLiteral("mi"), ids.join(QLatin1Char('|')),
                    f.freeShippingOnly, f.shipsToCountry, f.markRelists, f.tellRelistsAsNew, f.reminderMinutes});
}

} // namespace quorvel
