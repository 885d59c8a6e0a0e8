/*
 * Turns one search into its planned marketplace calls and a merged answer, and serves the category
 * feed. startSearch sends each call through sharedCall, where identical calls join one entry of
 * m_shared. seekAnswer takes a kept answer or makes the call, answerArrived stores or releases it,
 * deliver passes the page on, and finishSearch merges the pages after the last one. The feed is
 * sought in memory, the shared state and the cache folder before the whole tree is fetched. A
 * callback may run before the starting method returns, so counters and waiting lists are filled
 * first.
 */
#include "BrowseMarketplace.h"

#include "CategoryFeed.h"
#include "LocalSharedState.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace quorvel::service {

namespace {

const QString kSearchPath = QStringLiteral("/buy/browse/v1/item_summary/search?");
const QString kTaxonomyPath = QStringLiteral("/commerce/taxonomy/v1/");

// The first flag set decides the code, so a result that is both out of quota and held off is
// reported as spent. pageOf calls this only when the failure text is filled, and that text becomes
// the detail of the error.
ServiceError refusal(const CallResult& result)
{
    if (result.quotaSpent)
        return {browse_codes::kBudgetSpent, QStringLiteral("Daily marketplace calls spent."), result.failure};
    if (result.heldOff)
        return {browse_codes::kHeldOff, QStringLiteral("Marketplace left alone for a while."), result.failure};
    return {browse_codes::kCallFailed, QStringLiteral("Marketplace call failed."), result.failure};
}

// What an instance holds while it makes the call of `key`.
QString callClaim(const QString& key)
{
    // The prefix keeps the claim apart from the answer in the shared state: the answer stands
    // under "EBAY_US|q=...", the claim under "call|EBAY_US|q=...".
    return QStringLiteral("call|") + key;
}

} // namespace

// The answers of one search's calls as they come in.
struct BrowseMarketplace::Gathered
{
    SearchCriteria criteria;
    qint64 nowMs = 0;
    SearchDone done;
    // Calls still unanswered; the callback that brings it to zero runs finishSearch, so each call
    // must report exactly once.
    qsizetype outstanding = 0;
    std::vector<BrowsePage> pages;
    // A later error replaces an earlier one. One is enough to make finishSearch give up the pages
    // that did arrive.
    std::optional<ServiceError> error;
};

// Members are set up in the order of their declaration, so m_clock is ready when the local state
// copies it, and client is still whole when its sharedState is read.
BrowseMarketplace::BrowseMarketplace(BrowseClient::Settings client, Settings settings, MsClock clock)
    : m_settings(std::move(settings))
    , m_clock(std::move(clock))
    , m_state(client.sharedState ? client.sharedState : std::make_shared<LocalSharedState>(m_clock))
{
    // The client gets the same state even when it was made here, so that both work on one set of
    // records. This has to come before client is moved away.
    client.sharedState = m_state;
    m_client = std::make_unique<BrowseClient>(std::move(client), m_clock);
}

BrowseMarketplace::~BrowseMarketplace() = default;

void BrowseMarketplace::setLogSink(BrowseClient::LogSink sink)
{
    m_log = sink;
    m_client->setLogSink(std::move(sink));
}

SearchOutcome BrowseMarketplace::search(const SearchCriteria&, qint64)
{
    return {};
}

std::optional<Listing> BrowseMarketplace::item(qint64, qint64)
{
    return std::nullopt;
}

// The address that came with the listing wins. An item that was not remembered, or was dropped
// when the table was emptied, gets an address built from its id.
QString BrowseMarketplace::itemAddress(const QString&, qint64 itemId) const
{
    const QString known = m_addresses.value(itemId);
    return known.isEmpty() ? QStringLiteral("https://www.ebay.com/itm/%1").arg(itemId) : known;
}

void BrowseMarketplace::startSearch(const SearchCriteria& criteria, qint64 nowMs, SearchDone done)
{
    // A refused plan answers at once and makes no call; the settings the plan had to leave out are
    // only logged, and the search goes on without them.
    const BrowsePlan plan = planBrowseSearch(criteria, m_settings.callsPerSearch);
    if (plan.refused) {
        done({{}, plan.refused});
        return;
    }
    if (m_log) {
        for (const QString& left : plan.ignored)
            m_log(QStringLiteral("marketplace-search ignores: ") + left);
    }
    // Shared by the callbacks of all the calls, which keeps it alive after this method has
    // returned and until the last answer is in.
    auto gathered = std::make_shared<Gathered>();
    gathered->criteria = criteria;
    gathered->nowMs = nowMs;
    gathered->done = std::move(done);
    // Set in full before the first call, because sharedCall can answer on the spot from a kept
    // failure. Counting up inside the loop would let such an answer reach zero with calls still to
    // be started.
    gathered->outstanding = plan.calls.size();
    const Asker asker{criteria.asker, m_settings.callsPerAsker};
    for (const BrowseCall& call : plan.calls) {
        sharedCall(call, criteria.siteId, asker, [this, gathered](const PageOutcome& outcome) {
            if (const auto* error = std::get_if<ServiceError>(&outcome))
                gathered->error = *error;
            else
                gathered->pages.push_back(std::get<BrowsePage>(outcome));
            if (--gathered->outstanding == 0)
                finishSearch(*gathered);
        });
    }
}

// Makes a page or an error of a raw result and gives it to `then` exactly once, at once or after
// the first sightings are known. Both fresh and kept answers pass here, so a kept body gets the
// same checks and dates as a new one.
void BrowseMarketplace::pageOf(const CallResult& result, int siteId, bool fromCall, const QString& key, PageDone then)
{
    if (!result.failure.isEmpty()) {
        then(refusal(result));
        return;
    }
    if (result.status != 200) {
        then(browseErrorOf(result.status, result.body));
        return;
    }
    // Read once to learn which items come without a creation date, then
    // again with the times the instances first saw them, asked in one go.
    const qint64 now = m_clock();
    QList<qint64> undated;
    const PageOutcome page = readBrowsePage(result.body, siteId, now, [&undated, now](qint64 id) {
        undated.append(id);
        return now;
    });
    if (const auto* read = std::get_if<BrowsePage>(&page)) {
        if (fromCall && m_log) {
            for (const BrowseWarning& warning : read->warnings)
                m_log(QStringLiteral("marketplace-warning %1 %2 %3=%4: %5")
                          .arg(marketplaceIdOf(siteId), QString::number(warning.errorId),
                               warningChangesTheSearch(warning.errorId) ? QStringLiteral("refused")
                                                                        : QStringLiteral("ignored"),
                               warning.subject, warning.message));
        }
        // A page the marketplace answered without one of the alert's
        // settings would widen the alert unnoticed.
        if (std::optional<ServiceError> refused = refusalOfWarnings(read->warnings)) {
            then(*refused);
            return;
        }
    }
    if (undated.isEmpty() || std::holds_alternative<ServiceError>(page)) {
        then(page);
        return;
    }
    // The entry is still there, since deliver takes it out only after `then` has run. Using its
    // deadline charges this lookup to the same time allowance as the first look for the answer,
    // instead of starting a new one.
    const auto shared = m_shared.constFind(key);
    const QDeadlineTimer deadline = shared != m_shared.cend() ? shared->stateDeadline : m_state->searchDeadline();
    m_state->firstSeen(
        undated, now, deadline, [body = result.body, siteId, now, then](const QHash<qint64, qint64>& seen) {
            then(readBrowsePage(body, siteId, now, [&seen, now](qint64 id) { return seen.value(id, now); }));
        });
}

void BrowseMarketplace::finishSearch(Gathered& gathered)
{
    // A part missing would look to the program like listings that ended.
    if (gathered.error) {
        gathered.done({{}, gathered.error});
        return;
    }
    const SearchCriteria& criteria = gathered.criteria;
    // What the Browse query cannot say (exclusions, phrases, word
    // beginnings) is checked here on the titles; with the descriptions
    // searched, the wanted words may stand where they cannot be seen.
    const KeywordQuery titleCheck = criteria.searchDescription ? criteria.keywords.exclusionsOnly() : criteria.keywords;
    // Listings pass in this order: duplicates out, title check, origin date, filters, remembering.
    // Only those failing the title check or the filters count in `removed`.
    std::vector<Listing> kept;
    QSet<qint64> seen;
    qint64 total = 0;
    qint64 removed = 0;
    for (BrowsePage& page : gathered.pages) {
        total += page.total;
        for (Listing& listing : page.items) {
            // Split calls share their other terms, so a lot matching alternatives of two calls
            // comes back twice. The first copy counts, even when it was rejected below.
            if (seen.contains(listing.itemId))
                continue;
            seen.insert(listing.itemId);
            if (!titleCheck.matches(listing.titleWords, listing.descriptionWords)) {
                ++removed;
                continue;
            }
            // Without the marketplace's first-listing date, a lot the same
            // seller listed with the same words lately is its first listing.
            if (listing.details.originMs == 0)
                listing.details.originMs = m_relists.originOf(listing.details.seller, listing.titleWords,
                                                              listing.itemId, listing.startMs, listing.endMs,
                                                              gathered.nowMs);
            // The feedback minimum has no filter of the marketplace, so the
            // page may come back with fewer lots than it could hold.
            if (criteria.filters.any() && !keepsReturnedLot(listing.details, criteria.filters)) {
                ++removed;
                continue;
            }
            // Has to come before the move, which may leave the listing without its address.
            remember(listing);
            kept.push_back(std::move(listing));
        }
    }
    // A single best-match page keeps the marketplace's own order. Several pages each have an order
    // of their own and must be merged; the stable sort leaves equal listings in the order they
    // arrived.
    if (criteria.sort != SortOrder::BestMatch || gathered.pages.size() > 1) {
        std::stable_sort(kept.begin(), kept.end(), [&](const Listing& a, const Listing& b) {
            return comesBefore(a, b, criteria.sort, gathered.nowMs);
        });
    }
    SearchOutcome outcome;
    // Each call asks for up to maxEntries listings, so several calls can bring more than the
    // search wants; the cut comes after sorting to keep the foremost ones.
    for (Listing& listing : kept) {
        if (outcome.items.size() >= criteria.maxEntries)
            break;
        outcome.items.append(std::move(listing));
    }
    // Calls reporting 70 and 50 with 6 listings removed here give 114. The clamp keeps the figure
    // from falling below the number of items returned and from overflowing int.
    outcome.totalItems = int(
        std::clamp<qint64>(total - removed, outcome.items.size(), std::numeric_limits<int>::max()));
    gathered.done({outcome, std::nullopt});
}

void BrowseMarketplace::sharedCall(const BrowseCall& call, int siteId, const Asker& asker, PageDone done)
{
    // The language and the buyer's country are not in the key because both follow from the
    // marketplace id. Anything else that comes to change the answer must be added, or different
    // searches would share one page.
    const QString key = call.marketplaceId + QLatin1Char('|') + call.query.toString(QUrl::FullyEncoded);
    // A call that failed a moment ago fails alike for the identical
    // searches that follow it, without another call.
    const auto kept = m_failures.constFind(key);
    if (kept != m_failures.cend() && m_clock() < kept->untilMs) {
        done(kept->error);
        return;
    }
    // The first search to arrive starts the work and later ones only join the list. The entry
    // lasts until deliver takes it out, and its asker and times stay those of the first search.
    SharedCall& shared = m_shared[key];
    shared.waiting.append(std::move(done));
    if (shared.waiting.size() > 1)
        return;
    shared.sought.start();
    shared.asker = asker;
    shared.stateDeadline = m_state->searchDeadline();
    seekAnswer(call, key, siteId);
}

// Runs once for a new entry and again after each poll, until there is an answer, a refusal or a
// call of its own.
void BrowseMarketplace::seekAnswer(const BrowseCall& call, const QString& key, int siteId)
{
    const int timeoutMs = m_client->timeoutMs();
    SharedCall& shared = m_shared[key];
    // The first look is the search's own step; the later ones wait for
    // another instance's call, each within a step's time.
    const QDeadlineTimer deadline = shared.looked ? m_state->searchDeadline() : shared.stateDeadline;
    // Set before asking, so that each later round gets a fresh deadline; the first one's would
    // have run out while polling.
    shared.looked = true;
    m_state->answerOrClaim(
        key, callClaim(key), timeoutMs, shared.asker, deadline,
        [this, call, key, siteId, timeoutMs](const SharedState::Sought& sought) {
            // Tested before the share, so an answer already kept is served even to an asker whose
            // calls for the day are used up.
            if (sought.answer) {
                CallResult kept;
                kept.status = 200;
                kept.body = *sought.answer;
                pageOf(kept, siteId, false, key, [this, key](const PageOutcome& outcome) { deliver(key, outcome); });
                return;
            }
            if (sought.overShare) {
                deliver(key, ServiceError{QStringLiteral("22"), QStringLiteral("Daily marketplace calls spent."),
                                          QStringLiteral("This address has had its share of today's marketplace calls "
                                                         "(%1); its searches resume tomorrow.")
                                              .arg(m_settings.callsPerAsker)});
                return;
            }
            // Another instance is making the call. With a timeout of 10000 ms and a look every 50
            // ms, that is at most some 200 looks before this instance calls for itself, so a claim
            // whose holder has stopped cannot block the search.
            if (!sought.claimed && !m_shared[key].sought.hasExpired(timeoutMs)) {
                // The client is the timer's context object: once it is destroyed, a pending look
                // no longer fires into this object.
                QTimer::singleShot(kSharedPollMs, m_client.get(),
                                   [this, call, key, siteId] { seekAnswer(call, key, siteId); });
                return;
            }
            // Either this instance holds the claim, or it waited as long as a call
            // may take and makes the call itself.
            m_client->get(QStringLiteral("search %1").arg(call.marketplaceId),
                          kSearchPath + call.query.toString(QUrl::FullyEncoded),
                          {{QByteArrayLiteral("X-EBAY-C-MARKETPLACE-ID"), call.marketplaceId.toLatin1()},
                           {QByteArrayLiteral("Accept-Language"), call.acceptLanguage},
                           {QByteArrayLiteral("X-EBAY-C-ENDUSERCTX"), call.endUserContext}},
                          kSearchAnswerCap,
                          [this, key, siteId](const CallResult& result) { answerArrived(key, siteId, result); });
        });
}

// The raw body is kept, not the page read from it, so each instance dates the items when it reads
// them. An answer refused for its warnings counts as a failure here and is not kept for others.
void BrowseMarketplace::answerArrived(const QString& key, int siteId, const CallResult& result)
{
    pageOf(result, siteId, true, key, [this, key, result](const PageOutcome& outcome) {
        if (std::holds_alternative<BrowsePage>(outcome)) {
            m_state->keepAnswer(key, result.body, m_settings.sharedForMs, callClaim(key));
        } else {
            // Frees the call for other instances at once, which would otherwise poll until their
            // own timeout.
            m_state->release(callClaim(key));
            // What went out and failed is kept a short while; what never went
            // out (budget, back-off, token) is answered without a call anyway.
            if (!result.notSent)
                keepFailure(key, std::get<ServiceError>(outcome));
        }
        deliver(key, outcome);
    });
}

// The table is tidied only when full: expired entries go first, and if that frees nothing the
// whole table is emptied. The worst that follows is a repeated call.
void BrowseMarketplace::keepFailure(const QString& key, const ServiceError& error)
{
    const qint64 now = m_clock();
    if (m_failures.size() >= kKeptFailures) {
        m_failures.removeIf([now](const auto& kept) { return kept.value().untilMs <= now; });
        if (m_failures.size() >= kKeptFailures)
            m_failures.clear();
    }
    m_failures.insert(key, {error, now + m_settings.failureKeptForMs});
}

void BrowseMarketplace::deliver(const QString& key, const PageOutcome& outcome)
{
    // The entry is taken out before the callbacks run, so one that starts the same search again
    // opens a new entry instead of joining a list already being served.
    const QList<PageDone> waiting = m_shared.take(key).waiting;
    for (const PageDone& then : waiting)
        then(outcome);
}

void BrowseMarketplace::remember(const Listing& listing)
{
    if (listing.pageAddress.isEmpty())
        return;
    // Emptying the whole table bounds the memory without tracking age; itemAddress then falls back
    // to the plain address.
    if (m_addresses.size() >= kRememberedItems)
        m_addresses.clear();
    m_addresses.insert(listing.itemId, listing.pageAddress);
}

// Gives "categories-EBAY_US.zip" and "categories-EBAY_US.version" in the cache folder. Without a
// folder the path is empty, a file of that name does not open, and readers go on as if nothing
// were cached.
QString BrowseMarketplace::cachePath(const QString& suffix) const
{
    return m_settings.cacheFolder.isEmpty()
               ? QString()
               : QDir(m_settings.cacheFolder)
                     .filePath(QStringLiteral("categories-%1.%2").arg(kTreeMarketplace, suffix));
}

void BrowseMarketplace::startCategoryFeed(qint64 nowMs, FeedDone done)
{
    // The list also marks a round in progress: a second request only joins it. Every path from
    // here must therefore end in serveFeed, or later requests would wait forever.
    m_feedWaiting.append(std::move(done));
    if (m_feedWaiting.size() > 1)
        return;
    if (!m_feed.isEmpty() && nowMs - m_feedCheckedMs < kTreeCheckEveryMs) {
        serveFeed();
        return;
    }
    m_client->get(QStringLiteral("taxonomy-version %1").arg(kTreeMarketplace),
                  kTaxonomyPath + QStringLiteral("get_default_category_tree_id?marketplace_id=") + kTreeMarketplace, {},
                  64 * 1024, [this, nowMs](const CallResult& result) { treeVersionArrived(result, nowMs); });
}

void BrowseMarketplace::treeVersionArrived(const CallResult& result, qint64 nowMs)
{
    const std::optional<TreeVersion> version = result.failure.isEmpty() && result.status == 200
                                                   ? readTreeVersion(result.body)
                                                   : std::nullopt;
    if (!version) {
        // The feed kept from before serves until the marketplace answers.
        if (m_feed.isEmpty()) {
            QFile cached(cachePath(QStringLiteral("zip")));
            if (cached.open(QIODevice::ReadOnly))
                m_feed = cached.readAll();
        }
        serveFeed();
        return;
    }
    // Noted only when a version was read, so after a failed check the next request asks again
    // instead of waiting a day.
    m_feedCheckedMs = nowMs;
    const QString key = version->treeId + QLatin1Char(':') + version->version;
    if (key == m_feedVersion && !m_feed.isEmpty()) {
        serveFeed();
        return;
    }
    // Another instance may have made the feed of this version already.
    m_state->feed(key, [this, key, treeId = version->treeId](const std::optional<QByteArray>& shared) {
        if (!shared) {
            feedOfVersion(key, treeId);
            return;
        }
        m_feed = *shared;
        m_feedVersion = key;
        serveFeed();
    });
}

// The version file tells which tree the archive belongs to. An archive of another version, or an
// empty one, is passed over and the tree is fetched.
void BrowseMarketplace::feedOfVersion(const QString& key, const QString& treeId)
{
    QFile versionFile(cachePath(QStringLiteral("version")));
    QFile cached(cachePath(QStringLiteral("zip")));
    if (versionFile.open(QIODevice::ReadOnly) && QString::fromUtf8(versionFile.readAll()).trimmed() == key
        && cached.open(QIODevice::ReadOnly)) {
        m_feed = cached.readAll();
        m_feedVersion = key;
        if (!m_feed.isEmpty()) {
            serveFeed();
            return;
        }
    }
    // A tree of some tens of megabytes: more time than a search.
    m_client->get(
        QStringLiteral("taxonomy-tree %1").arg(treeId),
        kTaxonomyPath + QStringLiteral("category_tree/") + QString::fromLatin1(QUrl::toPercentEncoding(treeId)), {},
        kTreeAnswerCap, [this, key](const CallResult& tree) { treeArrived(tree, key); }, 10 * 60 * 1000);
}

void BrowseMarketplace::treeArrived(const CallResult& result, const QString& versionKey)
{
    QString version;
    std::optional<CategoryTree> tree = result.failure.isEmpty() && result.status == 200
                                           ? readCategoryTree(result.body, &version)
                                           : std::nullopt;
    if (tree) {
        // An empty archive changes nothing: the tree, feed and version held before stay together
        // and are served below.
        const QByteArray archive = categoryFeedArchive(*tree, m_clock());
        if (!archive.isEmpty()) {
            m_tree = std::move(*tree);
            m_feed = archive;
            m_feedVersion = versionKey;
            m_state->keepFeed(versionKey, m_feed);
            if (!m_settings.cacheFolder.isEmpty() && QDir().mkpath(m_settings.cacheFolder)) {
                for (const auto& [suffix, bytes] : {std::pair{QStringLiteral("zip"), m_feed},
                                                    std::pair{QStringLiteral("version"), versionKey.toUtf8()}}) {
                    // QSaveFile puts the new file in place only on commit, so a short write, which
                    // is cancelled, leaves the earlier file untouched.
                    QSaveFile file(cachePath(suffix));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(bytes) == bytes.size() ? void(file.commit()) : file.cancelWriting();
                }
            }
        }
    } else if (m_log) {
        m_log(QStringLiteral("marketplace category tree not read: %1")
                  .arg(result.failure.isEmpty() ? QStringLiteral("status %1").arg(result.status) : result.failure));
    }
    serveFeed();
}

void BrowseMarketplace::serveFeed()
{
    // The list is emptied before the callbacks run, so a request made inside one starts a new
    // round. They may receive an empty feed when none could be had.
    const QList<FeedDone> waiting = std::exchange(m_feedWaiting, {});
    for (const FeedDone& done : waiting)
        done(m_feed);
}

} // namespace quorvel::service
