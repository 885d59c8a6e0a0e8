/*
 * Translates a search's criteria into Browse API calls without sending anything. planBrowseSearch
 * checks the site, builds the filters and sort order common to all calls, and makes one call for
 * each keyword text from browseKeywordTexts, which splits a query too long for one call. What
 * cannot be sent is named in the plan's ignored list, and an unserved site ends the plan with an
 * error and no calls. The caller merges the answers and checks on the listings what the query
 * could not express.
 */
#include "BrowseQuery.h"

#include "BrowseAnswer.h"
#include "Sites.h"

#include <QUrl>
#include <algorithm>

namespace quorvel::service {

namespace {

// The words of a phrase as the Browse query takes them: a word beginning
// ("ipod*") is sent as the word, the rest is checked on the titles.
QString phraseText(const KeywordQuery::Phrase& phrase)
{
    return QString::fromUtf8(phrase.needle.trimmed());
}

// The commas in parentheses mean "any of these": ipod and iphone become "(ipod, iphone)", 14
// characters. A single alternative stays bare. Callers pass at least one.
QString groupText(const QStringList& alternatives)
{
    return alternatives.size() == 1 ? alternatives.first()
                                    : QLatin1Char('(') + alternatives.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The parts joined by blanks; parts that do not fit are left out from the
// end and named in *ignored.
QString fitted(QStringList parts, int room, QStringList* ignored)
{
    // Whole parts go, never pieces of one. Parts of 4, 5 and 6 characters take 17 with their
    // blanks; with room for 12 the last goes and 10 remain. If even the first is too long the text
    // is empty.
    while (!parts.isEmpty() && parts.join(QLatin1Char(' ')).size() > room)
        ignored->append(QStringLiteral("keywords \"%1\" only checked on the titles (too long)").arg(parts.takeLast()));
    return parts.join(QLatin1Char(' '));
}

// Sites that cannot be searched are listed too, so that marketplaceIdOf can still name them. The
// list is static, which keeps the pointers given out by browseSiteOf valid.
const QList<BrowseSite>& browseSites()
{
    // The program's Belgium (123) and Canada (2) are the Dutch and English
    // sites. Browse's item_summary search serves AT, AU, DE, ES, FR, GB, IE,
    // IT, NL, PL, SG and US ("Buy API Support by Marketplace").
    static const QList<BrowseSite> sites = {
        {0, QStringLiteral("EBAY_US"), "en-US", "US", true},
        {2, QStringLiteral("EBAY_CA"), "en-CA", "CA", false},
        {3, QStringLiteral("EBAY_GB"), "en-GB", "GB", true},
        {15, QStringLiteral("EBAY_AU"), "en-AU", "AU", true},
        {71, QStringLiteral("EBAY_FR"), "fr-FR", "FR", true},
        {100, QStringLiteral("EBAY_MOTORS_US"), "en-US", "US", false},
        {101, QStringLiteral("EBAY_IT"), "it-IT", "IT", true},
        {123, QStringLiteral("EBAY_BE"), "nl-BE", "BE", false},
        {186, QStringLiteral("EBAY_ES"), "es-ES", "ES", true},
        {201, QStringLiteral("EBAY_HK"), "zh-HK", "HK", false},
        {203, QStringLiteral("EBAY_IN"), "en-IN", "IN", false},
        {216, QStringLiteral("EBAY_SG"), "en-SG", "SG", true},
    };
    return sites;
}

// Each searchable site in the table needs an entry in siteById, as its name is read without a
// test. The site asked for may be unknown, and then its number stands in the message.
ServiceError siteNotServed(int siteId)
{
    QStringList served;
    for (const BrowseSite& site : browseSites()) {
        if (site.searchable)
            served << siteById(site.siteId)->name;
    }
    // Sorted by name for the reader; the last name is split off to follow the "or", as in "A, B or
    // C".
    std::sort(served.begin(), served.end());
    const QString last = served.takeLast();
    const SiteInfo* site = siteById(siteId);
    return {browse_codes::kSiteNotServed, QStringLiteral("Site not served."),
            QStringLiteral("The marketplace's search interface does not serve the %1 site, so this alert cannot "
                           "be checked there. Choose a site it serves: %2 or %3.")
                .arg(site ? site->name : QString::number(siteId), served.join(QStringLiteral(", ")), last)};
}

// The filter syntax for "one of these": 1000 and 3000 become "{1000|3000}".
QString setOf(const QStringList& values)
{
    return QLatin1Char('{') + values.join(QLatin1Char('|')) + QLatin1Char('}');
}

} // namespace

// Gives one "name:value" clause for each setting in use, which planBrowseSearch joins with commas.
// An unset setting adds nothing and so does not narrow the search.
QStringList browseFilterParts(const ListingFilters& f)
{
    QStringList parts;
    if (!f.sellers.isEmpty())
        parts << QStringLiteral("sellers:") + setOf(f.sellers);
    if (!f.excludedSellers.isEmpty())
        parts << QStringLiteral("excludeSellers:") + setOf(f.excludedSellers);
    if (!f.itemCountry.isEmpty())
        parts << QStringLiteral("itemLocationCountry:") + f.itemCountry;
    if (f.pickup) {
        // The four together find only lots offered for local pickup.
        parts << QStringLiteral("deliveryOptions:{SELLER_ARRANGED_LOCAL_PICKUP}")
              << QStringLiteral("pickupCountry:") + f.pickup->country
              << QStringLiteral("pickupPostalCode:") + f.pickup->postalCode
              << QStringLiteral("pickupRadius:") + QString::number(f.pickup->radius)
              << QStringLiteral("pickupRadiusUnit:")
                     + (f.pickup->unit == DistanceUnit::Kilometres ? QStringLiteral("km") : QStringLiteral("mi"));
    }
    if (!f.conditionIds.isEmpty()) {
        QStringList ids;
        for (const int id : f.conditionIds)
            ids << QString::number(id);
        parts << QStringLiteral("conditionIds:") + setOf(ids);
    }
    if (f.freeShippingOnly)
        parts << QStringLiteral("maxDeliveryCost:0");
    if (!f.deliveryCountry.isEmpty())
        parts << QStringLiteral("deliveryCountry:") + f.deliveryCountry;
    return parts;
}

// Null for a site not in the table. A site that is found may still not be searchable, so callers
// who mean to search must test that as well.
const BrowseSite* browseSiteOf(int siteId)
{
    for (const BrowseSite& site : browseSites()) {
        if (site.siteId == siteId)
            return &site;
    }
    return nullptr;
}

QString marketplaceIdOf(int siteId)
{
    const BrowseSite* site = browseSiteOf(siteId);
    return site ? site->marketplaceId : QString();
}

// Returns the q text of each call, at most maxCalls of them. Normally that is one; only when the
// whole is too long and has a group of alternatives is that group spread over several calls, whose
// results together cover it.
QStringList browseKeywordTexts(const KeywordQuery& keywords, int maxCalls, QStringList* ignored)
{
    QStringList parts;
    QStringList largest; // the alternatives of the largest group
    qsizetype largestAt = -1;
    for (const KeywordQuery::Term& term : keywords.terms()) {
        // Exclusions are not sent; they are checked on the titles of the listings that come back.
        if (term.excluded)
            continue;
        QStringList alternatives;
        for (const KeywordQuery::Phrase& phrase : term.alternatives) {
            const QString text = phraseText(phrase);
            // Different phrases can give the same text once the word-beginning mark is gone, and
            // repeating it would only use up room.
            if (!text.isEmpty() && !alternatives.contains(text))
                alternatives.append(text);
        }
        if (alternatives.isEmpty())
            continue;
        // Of equally large groups the first is kept. largestAt is taken before the part is
        // appended, so it is the index this group will have in parts.
        if (alternatives.size() > 1 && alternatives.size() > largest.size()) {
            largest = alternatives;
            largestAt = parts.size();
        }
        parts.append(groupText(alternatives));
    }

    const QString whole = parts.join(QLatin1Char(' '));
    // With no group to split, the terms that do not fit are dropped from the end. Keywords made up
    // of exclusions alone also leave here, with a single empty text.
    if (whole.size() <= kBrowseKeywordLimit || largestAt < 0)
        return {fitted(parts, kBrowseKeywordLimit, ignored)};

    // Split the largest group: each call carries the other terms and as many
    // of its alternatives as fit.
    parts.removeAt(largestAt);
    // The other terms get at most half the limit, so they cannot crowd out the alternatives. If
    // the limit were 100 and they took 30, room would be 100 - 30 - 1 = 69, the 1 being the blank
    // between.
    const QString others = fitted(parts, kBrowseKeywordLimit / 2, ignored);
    const int room = kBrowseKeywordLimit - int(others.size()) - (others.isEmpty() ? 0 : 1);
    QStringList texts;
    QStringList chunk;
    qsizetype handled = 0;
    // Fills each call before opening the next. With room for 14, ipod and iphone fill "(ipod,
    // iphone)"; ipad would make it 20, so it starts the next call.
    for (const QString& alternative : largest) {
        // Too long even by itself. It is named here and counted as handled, so the message at the
        // end does not count it again.
        if (groupText({alternative}).size() > room) {
            ignored->append(QStringLiteral("alternative \"%1\" not searched (too long)").arg(alternative));
            ++handled;
            continue;
        }
        if (!chunk.isEmpty() && groupText(QStringList(chunk) << alternative).size() > room) {
            // The open chunk will itself be a call. With maxCalls 5 and 4 texts done, it is the
            // fifth, so the loop stops and the chunk is added below.
            if (texts.size() + 1 >= maxCalls)
                break;
            texts.append(others.isEmpty() ? groupText(chunk) : others + QLatin1Char(' ') + groupText(chunk));
            chunk.clear();
        }
        chunk.append(alternative);
        ++handled;
    }
    if (!chunk.isEmpty())
        texts.append(others.isEmpty() ? groupText(chunk) : others + QLatin1Char(' ') + groupText(chunk));
    // Counts what the stop left over: 7 handled of 10 gives "3 of 10".
    if (handled < largest.size())
        ignored->append(QStringLiteral("%1 of %2 alternatives not searched (at most %3 calls a search)")
                            .arg(largest.size() - handled)
                            .arg(largest.size())
                            .arg(maxCalls));
    return texts;
}

// The filters and the sort order are worked out once, since the calls may differ only in their
// words; otherwise their answers could not be merged into one result.
BrowsePlan planBrowseSearch(const SearchCriteria& criteria, int maxCalls)
{
    BrowsePlan plan;
    const BrowseSite* browseSite = browseSiteOf(criteria.siteId);
    if (!browseSite || !browseSite->searchable) {
        plan.refused = siteNotServed(criteria.siteId);
        return plan;
    }
    const SiteInfo* site = siteById(criteria.siteId);
    const QString currency = site ? site->currency : QStringLiteral("USD");

    QStringList filters;
    switch (criteria.itemType) {
    case ItemTypeFilter::AuctionsOnly:
        filters << QStringLiteral("buyingOptions:{AUCTION}");
        break;
    case ItemTypeFilter::FixedPriceOnly:
        filters << QStringLiteral("buyingOptions:{FIXED_PRICE}");
        break;
    // Without the filter only Buy It Now listings are returned.
    case ItemTypeFilter::All:
        filters << QStringLiteral("buyingOptions:{AUCTION|FIXED_PRICE}");
        break;
    }
    // Tests whether a bound is given, not its value, so a bound of 0 counts. From 10 to 20 gives
    // "price:[10.00..20.00]", up to 20 alone "price:[..20.00]". The currency goes with it, as the
    // bare figures do not name one.
    if (criteria.priceMin || criteria.priceMax) {
        const auto bound = [](const std::optional<double>& value) {
            return value ? QString::number(*value, 'f', 2) : QString();
        };
        // A lower bound alone is written without the dots ("Buy API Field
        // Filters": price:[10]); an upper bound alone needs them.
        const QString range = criteria.priceMax
                                  ? QStringLiteral("%1..%2").arg(bound(criteria.priceMin), bound(criteria.priceMax))
                                  : bound(criteria.priceMin);
        filters << QStringLiteral("price:[%1]").arg(range) << QStringLiteral("priceCurrency:") + currency;
    }
    filters << browseFilterParts(criteria.filters);
    if (criteria.payPalOnly)
        plan.ignored << QStringLiteral("PayPal only (the marketplace no longer offers the filter)");

    QString sort;
    // Best match is the order that comes without a sort parameter, so the text stays empty and is
    // not sent.
    switch (criteria.sort) {
    case SortOrder::NewlyListed:
        sort = QStringLiteral("newlyListed");
        break;
    case SortOrder::EndingSoonest:
        sort = QStringLiteral("endingSoonest");
        break;
    case SortOrder::PriceLowest:
        sort = QStringLiteral("price");
        break;
    case SortOrder::PriceHighest:
        sort = QStringLiteral("-price");
        break;
    case SortOrder::BestMatch:
        break;
    }

    // A setting of 0 or less still allows one call.
    QStringList texts = browseKeywordTexts(criteria.keywords, std::max(1, maxCalls), &plan.ignored);
    // Keeps the plan from being without calls: BrowseMarketplace answers a search when its last
    // call reports, so with none it would never answer.
    if (texts.isEmpty())
        texts.append(QString());
    for (const QString& text : texts) {
        BrowseCall call;
        call.marketplaceId = browseSite->marketplaceId;
        call.acceptLanguage = browseSite->language;
        // The buyer's country: the price order counts shipping to it. No
        // postal code: the service answers for many buyers at once.
        call.endUserContext = "contextualLocation="
                              + QUrl::toPercentEncoding(QStringLiteral("country=")
                                                        + QString::fromLatin1(browseSite->country));
        if (!text.isEmpty())
            call.query.addQueryItem(QStringLiteral("q"), text);
        if (criteria.categoryId)
            call.query.addQueryItem(QStringLiteral("category_ids"), QString::number(*criteria.categoryId));
        // A copy for each call, because the description clause depends on that call's text while
        // the other filters are common to all.
        QStringList callFilters = filters;
        // Words to find in the descriptions: without them (a category alone)
        // the API refuses the filter (12516), and it would find nothing more.
        if (criteria.searchDescription && text.size() > 1)
            callFilters << QStringLiteral("searchInDescription:true");
        else if (criteria.searchDescription)
            plan.ignored << QStringLiteral("description search (no keywords to look for)");
        call.query.addQueryItem(QStringLiteral("filter"), callFilters.join(QLatin1Char(',')));
        if (!sort.isEmpty())
            call.query.addQueryItem(QStringLiteral("sort"), sort);
        // Each call asks for the full number, since the listings that lead after merging may all
        // come from one of them.
        call.query.addQueryItem(QStringLiteral("limit"), QString::number(criteria.maxEntries));
        // City and short description come only with the extended fields.
        call.query.addQueryItem(QStringLiteral("fieldgroups"), QStringLiteral("MATCHING_ITEMS,EXTENDED"));
        plan.calls.append(call);
    }
    return plan;
}

} // namespace quorvel::service
