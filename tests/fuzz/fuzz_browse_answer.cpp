// Any bytes as an answer of the marketplace: every reader of the bridge
// either refuses it or gives values within their limits, and what the
// program is then sent stays readable: times of the fixed form, prices that
// fit their column, a page count that is no negative number.
#include "BrowseAnswer.h"
#include "FuzzMain.h"
#include "SearchAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace quorvel;
using namespace quorvel::service;

namespace {

constexpr qint64 kNowMs = 1709294400000LL; // 2024-03-01T12:00:00Z
constexpr int kCallsPerSearch = 5;
// The program's columns: prices 50 characters, bid counts 12.
constexpr qsizetype kPriceColumn = 50;
constexpr qsizetype kBidColumn = 12;
constexpr qsizetype kServiceTimeLength = 24;

void checkListing(const Listing& listing)
{
    if (listing.itemId <= 0)
        fuzz::fail("an item without an id was kept");
    if (!listing.reportedState)
        fuzz::fail("an item without its reported state");
    const ListingState& state = *listing.reportedState;
    for (const double amount : {state.currentPrice, state.buyItNowPrice.value_or(0), listing.startPrice}) {
        if (!std::isfinite(amount) || amount < 0 || amount > kMaxAmount)
            fuzz::fail("an amount outside its limits");
    }
    if (state.bidCount < 0 || state.bidCount > kMaxBidCount)
        fuzz::fail("a bid count outside its limits");
}

// What the program reads of the answer: the item times, prices and bid
// counts, and the totals.
void checkProgramsAnswer(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = reader.name();
        const bool time = name == u"StartTime" || name == u"EndTime";
        const bool price = name == u"ConvertedCurrentPrice" || name == u"ConvertedBuyItNowPrice";
        const bool count = name == u"BidCount" || name == u"TotalPages" || name == u"TotalItems";
        if (!time && !price && !count)
            continue;
        const QString text = reader.readElementText();
        if (time && text.size() != kServiceTimeLength)
            fuzz::fail("a time the program cannot read");
        if (price && text.size() > kPriceColumn)
            fuzz::fail("a price wider than the program's column");
        if (count && (text.startsWith(QLatin1Char('-')) || (name == u"BidCount" && text.size() > kBidColumn)))
            fuzz::fail("a negative or over-wide count");
    }
    if (reader.hasError())
        fuzz::fail("the answer for the program is no XML");
}

void readSearchPage(const QByteArray& json)
{
    const auto read = readBrowsePage(json, 0, kNowMs, [](qint64) { return kNowMs; });
    if (const auto* error = std::get_if<ServiceError>(&read)) {
        if (error->errorCode.isEmpty())
            fuzz::fail("a refusal without a code");
        return;
    }
    const BrowsePage& page = std::get<BrowsePage>(read);
    if (page.total < 0 || page.total > kMaxBrowseTotal)
        fuzz::fail("a total outside its limits");
    // A page the marketplace answered without one of the search's settings
    // never reaches the program as a result.
    const bool changed = std::any_of(page.warnings.begin(), page.warnings.end(), [](const BrowseWarning& warning) {
        return warningChangesTheSearch(warning.errorId);
    });
    const std::optional<ServiceError> refused = refusalOfWarnings(page.warnings);
    if (changed != refused.has_value())
        fuzz::fail("a warning that changes the search left the page standing, or one that does not refused it");
    if (refused && (refused->errorCode.isEmpty() || refused->longMessage.isEmpty()))
        fuzz::fail("a refusal for a warning without a code or message");
    for (const Listing& listing : page.items)
        checkListing(listing);

    // The bridge adds the totals of a search's calls.
    SearchOutcome outcome;
    outcome.items = QList<Listing>(page.items.begin(), page.items.end());
    outcome.totalItems = int(std::min<qint64>(page.total * kCallsPerSearch, std::numeric_limits<int>::max()));
    SearchCriteria criteria;
    checkProgramsAnswer(writeSearchAnswer(outcome, criteria, kNowMs, QStringLiteral("http://127.0.0.1:1"), {}));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    readSearchPage(json);

    const ServiceError refusal = browseErrorOf(400, json);
    if (refusal.errorCode.isEmpty() || refusal.longMessage.isEmpty())
        fuzz::fail("a refusal without a code or message");

    const qint64 lifetime = tokenLifetimeMs(QJsonDocument::fromJson(json).object().value(QStringLiteral("expires_in")));
    if (lifetime < 0 || lifetime > kMaxTokenLifetimeMs)
        fuzz::fail("a token lifetime outside its limits");

    if (const auto version = readTreeVersion(json); version && version->treeId.contains(QLatin1Char('/')))
        fuzz::fail("a tree id that would change the path");
    QString treeVersion;
    if (const auto tree = readCategoryTree(json, &treeVersion); tree && tree->all().isEmpty())
        fuzz::fail("an empty tree was accepted");
    return 0;
}
