#include "checking/ResponseProcessing.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "checking/AnswerProblems.h"
#include "checking/CheckSession.h"
#include "checking/FirstSeenPrices.h"
#include "checking/InstallationId.h"
#include "checking/ItemDetails.h"
#include "checking/LocalTime.h"
#include "checking/ResponseXml.h"
#include "checking/WatchedItems.h"
#include "storage/Database.h"
#include "storage/DatabaseTrouble.h"
#include "storage/SqlQuery.h"
#include "storage/SqlTransaction.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace quorvel {

namespace {

const QString kStatusProcessing = QStringLiteral("Processing data...");
const QString kStatusSweeping = QStringLiteral("Optimizing database...");
const QString kStatusCounting = QStringLiteral("Checking for new auctions...");
const QString kNew = QStringLiteral("new");
const QString kSeen = QStringLiteral("seen");
constexpr size_t kResultGroupIndex = 4; // the root's fifth child

const QString kFindItem = QStringLiteral("SELECT id FROM auctions WHERE parent=:S0 AND ebayid=:S1");
const QString kInsertItem = QStringLiteral(
    "INSERT into auctions (parent,pic,ebayid,startedTime,localST,endTime,localET,auctiontitle,itemurl,"
    "price,buynow,sCurren,bidcount,token,status) "
    "VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12,:S13,:S14)");
const QString kSweep = QStringLiteral("DELETE FROM auctions WHERE token<>:S0 AND parent=:S1");
// After a sweep the rows this check inserted are the alert's "new" ones;
// the token keeps that so when the sweep was left out.
const QString kNewItems = QStringLiteral(
    "SELECT ebayid, auctiontitle, price, buynow, sCurren, localET, itemurl, pic, endTime FROM auctions "
    "WHERE status=:S0 AND parent=:S1 AND token=:S2 ORDER BY id");

// The widths of table "auctions", in characters: a longer value makes the
// table refuse the whole row.
constexpr int kItemIdWidth = 50;
struct ColumnWidth
{
    QString AuctionItem::*field;
    int most;
    const char* column;
};
const ColumnWidth kColumnWidths[] = {
    {&AuctionItem::picture, 75, "pic"},
    {&AuctionItem::startTime, 50, "startedTime"},
    {&AuctionItem::localStartTime, 50, "localST"},
    {&AuctionItem::endTime, 50, "endTime"},
    {&AuctionItem::localEndTime, 50, "localET"},
    {&AuctionItem::price, 50, "price"},
    {&AuctionItem::buyItNowPrice, 50, "buynow"},
    {&AuctionItem::bidCount, 12, "bidcount"},
};

// Characters as the database counts them, not UTF-16 units.
qsizetype characters(const QString& text)
{
    return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

// Leaves out every value too wide for its column, so the item is stored
// without it rather than not at all; the columns left out.
QStringList leaveOutOverlong(AuctionItem& item)
{
    QStringList leftOut;
    for (const ColumnWidth& width : kColumnWidths) {
        if (characters(item.*width.field) > width.most) {
            (item.*width.field).clear();
            leftOut << QLatin1String(width.column);
        }
    }
    return leftOut;
}

// How an item's times came out.
enum class ItemTimes {
    Read,
    Unreadable, // missing or malformed: the processing stops where it stands
    OutOfReach, // readable, but no local time can stand there (the year 9999): the item is passed over
};

// Fills the item record from an "Item" element and converts its times. The
// lot's details are read only for an alert that keeps them.
ItemTimes readItem(const XmlElement& element, const QString& timestamp, const QDateTime& now, bool readDetails,
                   AuctionItem& item)
{
    clearItem(item);
    for (const XmlElement& field : element.children) {
        setItemField(item, field.name, field.text());
        if (field.name == QLatin1String("ConvertedCurrentPrice")) {
            if (const auto currency = field.attribute(QStringLiteral("currencyID")))
                item.currency = *currency;
        }
        if (readDetails)
            setDetailField(item.details, field.name, field.text(),
                           field.attribute(QStringLiteral("unit"))
                               .value_or(field.attribute(QStringLiteral("currencyID")).value_or(QString())));
    }
    const auto start = toLocalTime(item.startTime, timestamp, TimeDirection::Backwards, now);
    const auto end = toLocalTime(item.endTime, timestamp, TimeDirection::Forwards, now);
    if (!start || !end) {
        const bool readable = parseServiceTime(item.startTime) && parseServiceTime(item.endTime)
                              && parseServiceTime(timestamp);
        return readable ? ItemTimes::OutOfReach : ItemTimes::Unreadable;
    }
    item.localStartTime = *start;
    item.localEndTime = *end;
    return ItemTimes::Read;
}

// A Buy It Now search measures from the start and wants a Buy It Now price;
// any other from the end.
bool insideWindow(const AuctionItem& item, const CheckRequest& request, const QDateTime& now)
{
    if (request.buyItNow && item.buyItNowPrice.isEmpty())
        return false;
    const auto distance = wallClockDistance(request.buyItNow ? item.localStartTime : item.localEndTime, now);
    return distance && *distance < request.timeWindow;
}

// What storing an item came to.
struct StoredItem
{
    bool stored = true;
    QString refusal; // why not: plain words, or the database's own
    bool refusedByDatabase = false;
};

// The refresh of a stored item: what changes while a listing runs (its
// prices, the Buy It Now price empty once gone, the currency, its bids),
// "seen" and the run token. A value too wide for its column keeps the one
// stored before; the row is still marked as found by this check, so no sweep
// takes it. An answer that names no currency leaves the stored one.
bool refreshItem(SqlQuery& query, const AuctionItem& item, const QStringList& leftOut)
{
    QStringList sets;
    SqlValues values;
    const auto set = [&](const char* column, const SqlValue& value) {
        sets << QStringLiteral("%1=:S%2").arg(QLatin1String(column)).arg(values.size());
        values.push_back(value);
    };
    if (!leftOut.contains(QLatin1String("price")))
        set("price", item.price);
    if (!leftOut.contains(QLatin1String("buynow")))
        set("buynow", item.buyItNowPrice);
    if (!item.currency.isEmpty())
        set("sCurren", item.currency);
    if (!leftOut.contains(QLatin1String("bidcount")))
        set("bidcount", item.bidCount);
    set("status", kSeen);
    set("token", item.runToken);
    const QString where =
        QStringLiteral(" WHERE parent=:S%1 AND ebayid=:S%2").arg(values.size()).arg(values.size() + 1);
    values.push_back(item.alertId);
    values.push_back(item.itemId);
    return sqlExec(query, QStringLiteral("UPDATE auctions SET ") + sets.join(QStringLiteral(", ")) + where, values);
}

// Stores one item: inserted as "new", or refreshed as "seen".
StoredItem storeItem(AuctionItem item)
{
    if (characters(item.itemId) > kItemIdWidth)
        return {false, QStringLiteral("an item id is longer than %1 characters").arg(kItemIdWidth), false};
    const QStringList leftOut = leaveOutOverlong(item);
    if (!leftOut.isEmpty())
        logMessage(lcChecking, QStringLiteral("Item %1 stored without %2: too wide for the table")
                                   .arg(item.itemId, leftOut.join(QStringLiteral(", "))));
    SqlQuery query;
    sqlSelect(query, kFindItem, {item.alertId, item.itemId});
    if (query.failed())
        return {false, query.errorText(), true};
    const bool written = query.eof()
                             ? sqlExec(query, kInsertItem,
                                       {item.alertId, item.picture, item.itemId, item.startTime, item.localStartTime,
                                        item.endTime, item.localEndTime, item.title, item.pageAddress, item.price,
                                        item.buyItNowPrice, item.currency, item.bidCount, item.runToken, kNew})
                             : refreshItem(query, item, leftOut);
    if (!written)
        return {false, query.errorText(), true};
    return {};
}

// Notes the prices of the items stored and returns their drops, marked told
// in the check's transaction. Nothing is noted once a stop is asked for: the
// window may be gone by the time the drops would reach it, and a drop noted
// but never told would be lost. An item that comes back after a sweep is new
// again, and still told when it came back cheaper.
QList<PriceDrop> noteDrops(const std::vector<AuctionItem>& stored, const QString& alertName, const QDateTime& now,
                           const CheckSession& session)
{
    QList<PriceDrop> drops;
    if (session.stopRequested())
        return drops;
    for (const AuctionItem& item : stored) {
        if (const auto fall = notePrice(item, now))
            drops.append(PriceDrop{alertName, item.alertId, foundItemOf(item), fall->from, fall->to, fall->kind});
    }
    return drops;
}

QList<FoundItem> readNewItems(SqlQuery& query, qint32 alertId)
{
    QList<FoundItem> items;
    items.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        items.append(FoundItem{query.text(QStringLiteral("ebayid")),
                               query.text(QStringLiteral("auctiontitle")),
                               query.text(QStringLiteral("price")),
                               query.text(QStringLiteral("buynow")),
                               query.text(QStringLiteral("sCurren")),
                               query.text(QStringLiteral("localET")),
                               query.text(QStringLiteral("itemurl")),
                               query.text(QStringLiteral("pic")),
                               query.text(QStringLiteral("endTime")),
                               {},
                               false,
                               alertId});
    }
    return items;
}

// The items of the result group to be stored, read before anything is
// written so that the check's writes take one short transaction.
struct KeptItems
{
    std::vector<AuctionItem> items;
    bool complete = true; // false when the walk stopped before its end
};

KeptItems collectItems(const XmlElement& resultGroup, const QString& timestamp, const CheckRequest& request,
                       AuctionItem& item, CheckSession& session)
{
    KeptItems kept;
    // Local times are written and measured on the wall clock.
    const QDateTime now = wallClock(session.now());
    const auto walk = [&] {
        for (const XmlElement& list : resultGroup.children) {
            for (const XmlElement& element : list.children) {
                if (element.name != QLatin1String("Item"))
                    continue;
                if (session.stopRequested()) {
                    logMessage(lcChecking, QStringLiteral("Check stopped part-way through the items"));
                    return false;
                }
                const ItemTimes times = readItem(element, timestamp, now, request.filters.readsDetails(), item);
                if (times == ItemTimes::Unreadable) {
                    logError(lcChecking, QStringLiteral("Item %1 has a time that cannot be read (\"%2\", \"%3\", "
                                                        "Timestamp \"%4\")")
                                             .arg(item.itemId, item.startTime, item.endTime, timestamp));
                    return false;
                }
                if (times == ItemTimes::OutOfReach) {
                    logError(lcChecking, QStringLiteral("Item %1 passed over: its times (\"%2\", \"%3\") lie past "
                                                        "any local time")
                                             .arg(item.itemId, item.startTime, item.endTime));
                    continue;
                }
                // Without its id an item can be neither found again nor linked.
                if (item.itemId.isEmpty()) {
                    logError(lcChecking, QStringLiteral("An item without ItemID passed over"));
                    continue;
                }
                if (insideWindow(item, request, now))
                    kept.items.push_back(item);
            }
        }
        return true;
    };
    kept.complete = walk();
    return kept;
}

// The result path. False when the processing ends here; problem then says
// why the answer could not be read (empty after a stop request).
//
// The items, the sweep and the count run in one transaction: a check that
// ends in the middle of its writes (a crash, the program killed) leaves the
// alert's rows as the check before left them, and one that completes leaves
// only its own. A walk that stopped early still writes the items handled
// before the stop, without a sweep, and tells their price drops.
bool handleResults(const XmlElement& root, const QString& timestamp, const QString& alertName,
                   const CheckRequest& request, AuctionItem& item, CheckSession& session, QString& problem)
{
    if (root.children.size() <= kResultGroupIndex) {
        logError(lcChecking, QStringLiteral("Result answer with fewer than five parts"));
        problem = kTooFewPartsProblem;
        return false;
    }
    const KeptItems kept = collectItems(root.children[kResultGroupIndex], timestamp, request, item, session);
    // The item record still holds the item the walk stopped at.
    if (!kept.complete && !session.stopRequested())
        problem = itemTimeProblem(item.startTime, item.endTime, timestamp);
    if (kept.complete) {
        // Reported before the writes: the window's wait must not hold the
        // database for the other checks.
        session.showStatus(kStatusSweeping);
        session.showStatus(kStatusCounting);
    }

    const QString databaseFile = database::path();
    const auto tellNotStored = [&](int unstored, const QString& reason) {
        logError(lcChecking, QStringLiteral("Results not stored whole: ") + reason);
        session.showNotice({alertName, item.alertId, CheckNotice::NotStored{unstored, reason}});
    };
    SqlTransaction transaction;
    if (!transaction.active()) {
        tellNotStored(0, databaseWriteTrouble(databaseFile, QStringLiteral("the database could not be written")));
        return false;
    }
    const bool details = request.filters.readsDetails();
    int unstored = 0;
    QString refusal;
    std::vector<AuctionItem> storedItems;
    storedItems.reserve(kept.items.size());
    for (const AuctionItem& keptItem : kept.items) {
        const StoredItem stored = storeItem(keptItem);
        if (stored.stored) {
            if (details)
                storeItemDetails(keptItem.alertId, keptItem.itemId, keptItem.details, keptItem.startTime,
                                 keptItem.runToken);
            storedItems.push_back(keptItem);
            continue;
        }
        logError(lcChecking, QStringLiteral("Item %1 not stored: %2").arg(keptItem.itemId, stored.refusal));
        if (unstored++ == 0)
            refusal = stored.refusedByDatabase ? databaseWriteTrouble(databaseFile, stored.refusal) : stored.refusal;
    }
    noteWatchedPrices(item.alertId, storedItems, session.now());
    const QList<PriceDrop> drops = request.priceDrops ? noteDrops(storedItems, alertName, session.now(), session)
                                                      : QList<PriceDrop>();
    const auto tellDrops = [&] {
        for (const PriceDrop& drop : drops)
            session.showPriceDrop(drop);
    };
    if (!kept.complete) {
        // The items before the stop are stored with their new prices: their
        // drops are as true as a whole page's.
        if (!transaction.commit()) {
            tellNotStored(0, databaseWriteTrouble(databaseFile, QStringLiteral("the database could not be written")));
            return false;
        }
        tellDrops();
        if (unstored > 0)
            tellNotStored(unstored, refusal);
        return false;
    }
    SqlQuery query;
    // A row this check could not write keeps its old token: the sweep would
    // take it, and with it what the user had. Nothing is swept then.
    if (unstored == 0 && !sqlExec(query, kSweep, {item.runToken, item.alertId}))
        refusal = databaseWriteTrouble(databaseFile, query.errorText());
    else if (unstored == 0 && details)
        sweepItemDetails(item.alertId, item.runToken);
    sqlSelect(query, kNewItems, {kNew, item.alertId, item.runToken});
    if (query.failed() && refusal.isEmpty())
        refusal = databaseWriteTrouble(databaseFile, query.errorText());
    NewItems found{alertName, item.alertId, query.rowCount(), readNewItems(query, item.alertId)};
    if (details)
        attachDetails(found, kept.items);
    // A lot listed again is stored and shown, but not told as new unless
    // the alert asks.
    if (request.filters.markRelists && !request.filters.tellRelistsAsNew)
        leaveOutRelists(found);
    if (!transaction.commit()) {
        // Nothing of this check stays.
        tellNotStored(0, databaseWriteTrouble(databaseFile, QStringLiteral("the database could not be written")));
        return false;
    }

    if (found.count > 0) {
        if (request.audio)
            session.playAlertSound();
        session.showNewItems(found);
    }
    tellDrops();
    if (!refusal.isEmpty())
        tellNotStored(unstored, refusal);
    return true;
}

void handleErrorAnswer(const XmlElement& root, const QString& alertName, qint32 alertId, CheckSession& session)
{
    QString longMessage;
    QString errorCode;
    QString severityCode;
    for (const XmlElement& errors : root.children) {
        if (errors.name != QLatin1String("Errors"))
            continue;
        for (const XmlElement& field : errors.children) {
            if (field.name == QLatin1String("LongMessage"))
                longMessage = field.text();
            else if (field.name == QLatin1String("ErrorCode"))
                errorCode = field.text();
            else if (field.name == QLatin1String("SeverityCode"))
                severityCode = field.text();
        }
    }
    logError(lcChecking, QStringLiteral("Service error %1: %2").arg(errorCode, longMessage));
    session.showNotice({alertName, alertId, CheckNotice::ServiceError{errorCode, severityCode, longMessage}});
    session.fetchText(errorReportAddress(errorCode)); // its answer does not matter
}

// The number a whole-number text stands for: ASCII digits after an optional
// sign, blanks around allowed. One past 64 bits is the nearest 64-bit
// number: it is still a whole number, and far above any page. Nothing for
// any other text.
std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    const QString trimmed = text.trimmed();
    const bool negative = trimmed.startsWith(QLatin1Char('-'));
    const qsizetype first = negative || trimmed.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (first == trimmed.size())
        return std::nullopt;
    for (qsizetype i = first; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < QLatin1Char('0') || trimmed.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

// The last "TotalItems" of the root decides; text that is no whole number
// counts as 0.
void warnAboutTotals(const XmlElement& root, const QString& alertName, qint32 alertId, int pageSize,
                     CheckSession& session)
{
    for (auto child = root.children.rbegin(); child != root.children.rend(); ++child) {
        if (child->name != QLatin1String("TotalItems"))
            continue;
        const QString total = child->text();
        if (wholeNumber(total).value_or(0) > pageSize)
            session.showNotice({alertName, alertId, CheckNotice::TooManyResults{pageSize, total}});
        return;
    }
}

} // namespace

QString processResponse(const QString& response, const QString& alertName, const CheckRequest& request,
                        AuctionItem& item, CheckSession& session)
{
    QUORVEL_LOG_SCOPE(lcChecking);
    session.showStatus(kStatusProcessing);
    QString why;
    const auto root = parseXmlDocument(response, &why);
    if (!root) {
        logError(lcChecking, QStringLiteral("Answer cannot be read: ") + why);
        return notXmlProblem(why);
    }
    if (root->children.empty()) {
        logError(lcChecking, QStringLiteral("Answer without content"));
        return kEmptyAnswerProblem;
    }
    const XmlElement& first = root->children.front();
    const QString timestamp = first.name == QLatin1String("Timestamp") ? first.text() : QString();

    QString problem;
    if (response.contains(QStringLiteral("<Errors>")))
        handleErrorAnswer(*root, alertName, item.alertId, session);
    else if (!handleResults(*root, timestamp, alertName, request, item, session, problem))
        return problem;
    warnAboutTotals(*root, alertName, item.alertId, request.pageSize, session);
    return {};
}

} // namespace quorvel
