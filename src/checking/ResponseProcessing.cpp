#include "checking/ResponseProcessing.h"

#include "base/Logging.h"
#include "checking/AnswerProblems.h"
#include "checking/CheckSession.h"
#include "checking/FirstSeenPrices.h"
#include "checking/InstallationId.h"
#include "checking/LocalTime.h"
#include "checking/Notices.h"
#include "checking/ResponseXml.h"
#include "storage/Sql.h"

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
const QString kRefreshItem = QStringLiteral(
    "UPDATE auctions SET price=:S0, bidcount=:S1, status=:S2, token=:S3 WHERE parent=:S4 AND ebayid=:S5");
const QString kSweep = QStringLiteral("DELETE FROM auctions WHERE token<>:S0 AND parent=:S1");
const QString kNewItems = QStringLiteral(
    "SELECT ebayid, auctiontitle, price, buynow, sCurren, localET, itemurl, pic FROM auctions "
    "WHERE status=:S0 AND parent=:S1 ORDER BY id");

// Fills the item record from an "Item" element and converts its times.
// False when a time cannot be read.
bool readItem(const XmlElement& element, const QString& timestamp, const QDateTime& now, AuctionItem& item)
{
    clearItem(item);
    for (const XmlElement& field : element.children) {
        setItemField(item, field.name, field.text());
        if (field.name == QLatin1String("ConvertedCurrentPrice")) {
            if (const auto currency = field.attribute(QStringLiteral("currencyID")))
                item.currency = *currency;
        }
    }
    const auto start = toLocalTime(item.startTime, timestamp, TimeDirection::Backwards, now);
    const auto end = toLocalTime(item.endTime, timestamp, TimeDirection::Forwards, now);
    if (!start || !end)
        return false;
    item.localStartTime = *start;
    item.localEndTime = *end;
    return true;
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

// Stores one item; returns the price it fell from when the alert wants
// price drops and this refresh is one.
std::optional<QString> storeItem(const AuctionItem& item, bool priceDrops, const QDateTime& now)
{
    SqlQuery query;
    sqlSelect(query, kFindItem, {item.alertId, item.itemId});
    if (query.eof()) {
        sqlExec(query, kInsertItem,
                {item.alertId, item.picture, item.itemId, item.startTime, item.localStartTime, item.endTime,
                 item.localEndTime, item.title, item.pageAddress, item.price, item.buyItNowPrice, item.currency,
                 item.bidCount, item.runToken, kNew});
    } else {
        sqlExec(query, kRefreshItem, {item.price, item.bidCount, kSeen, item.runToken, item.alertId, item.itemId});
    }
    // An item that comes back after a sweep is new again, and still told
    // when it came back cheaper than it first was.
    return priceDrops ? notePrice(item, now) : std::nullopt;
}

QList<FoundItem> readNewItems(SqlQuery& query)
{
    QList<FoundItem> items;
    items.reserve(query.rowCount());
    for (; !query.eof(); query.next()) {
        items.append(FoundItem{query.text(QStringLiteral("ebayid")), query.text(QStringLiteral("auctiontitle")),
                               query.text(QStringLiteral("price")), query.text(QStringLiteral("buynow")),
                               query.text(QStringLiteral("sCurren")), query.text(QStringLiteral("localET")),
                               query.text(QStringLiteral("itemurl")), query.text(QStringLiteral("pic"))});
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
                if (!readItem(element, timestamp, now, item)) {
                    logError(lcChecking, QStringLiteral("Item %1 has a time that cannot be read (\"%2\", \"%3\", "
                                                        "Timestamp \"%4\")")
                                             .arg(item.itemId, item.startTime, item.endTime, timestamp));
                    return false;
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
// before the stop, without a sweep.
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

    SqlTransaction transaction;
    if (!transaction.active()) {
        logError(lcChecking, QStringLiteral("The results cannot be written: no write transaction"));
        return false;
    }
    const QDateTime now = session.now();
    QList<PriceDrop> drops;
    for (const AuctionItem& keptItem : kept.items) {
        if (const auto fellFrom = storeItem(keptItem, request.priceDrops, now))
            drops.append(PriceDrop{alertName, item.alertId, foundItemOf(keptItem), *fellFrom});
    }
    if (!kept.complete) {
        transaction.commit();
        return false;
    }
    SqlQuery query;
    sqlExec(query, kSweep, {item.runToken, item.alertId});
    sqlSelect(query, kNewItems, {kNew, item.alertId});
    NewItems found{alertName, item.alertId, query.rowCount(), readNewItems(query)};
    if (!transaction.commit())
        return false;

    if (found.count > 0) {
        if (request.audio)
            session.playAlertSound();
        session.showNewItems(found);
    }
    for (const PriceDrop& drop : std::as_const(drops))
        session.showPriceDrop(drop);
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
    session.showNotice(errorNotice(alertName, alertId, errorCode, severityCode, longMessage));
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
            session.showNotice(totalsWarning(alertName, alertId, pageSize, total));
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
