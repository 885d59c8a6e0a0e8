#pragma once

#include "BrowseAnswer.h"
#include "BrowseClient.h"
#include "BrowseQuery.h"
#include "Marketplace.h"
#include "RelistMemory.h"
#include "ServiceClock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

namespace quorvel::service {

// The live marketplace behind the service: searches go to the Browse API,
// the category feed comes from the Taxonomy API. Answers come later, on
// the event loop; search() and item() have nothing to give at once.
class BrowseMarketplace final : public Marketplace
{
public:
    struct Settings
    {
        int callsPerSearch = 5;
        // Identical calls within this time share one answer.
        qint64 sharedForMs = 60 * 1000;
        // A failed call's error answer serves the identical searches of
        // this long.
        qint64 failureKeptForMs = 15 * 1000;
        // Where the category feed is kept between runs; empty: not kept.
        QString cacheFolder;
        // The day's marketplace calls one asker may cause (0: no share).
        int callsPerAsker = 0;
    };

    // How often an instance looks for the answer another instance is
    // fetching for the same call.
    static constexpr int kSharedPollMs = 50;

    static constexpr qint64 kSearchAnswerCap = 8LL * 1024 * 1024;
    static constexpr qint64 kTreeAnswerCap = 256LL * 1024 * 1024;
    // The tree's version is asked again after this long.
    static constexpr qint64 kTreeCheckEveryMs = 24LL * 3600 * 1000;
    // Items whose address is remembered.
    static constexpr int kRememberedItems = 100000;
    // Failed calls remembered at once.
    static constexpr int kKeptFailures = 10000;
    // The category tree is asked of this marketplace: the program limits a
    // search to a category on the United States site only.
    static inline const QString kTreeMarketplace = QStringLiteral("EBAY_US");

    // The client's shared state serves the answers, the first sightings and
    // the feed as well; without one, this instance keeps them itself.
    BrowseMarketplace(BrowseClient::Settings client, Settings settings, MsClock clock);
    ~BrowseMarketplace() override;

    void setLogSink(BrowseClient::LogSink sink);
    BrowseClient& client() { return *m_client; }

    SearchOutcome search(const SearchCriteria& criteria, qint64 nowMs) override;
    const CategoryTree& categories() const override { return m_tree; }
    std::optional<Listing> item(qint64 itemId, qint64 nowMs) override;
    void startSearch(const SearchCriteria& criteria, qint64 nowMs, SearchDone done) override;
    void startCategoryFeed(qint64 nowMs, FeedDone done) override;
    QString itemAddress(const QString& baseUrl, qint64 itemId) const override;

private:
    using PageOutcome = std::variant<BrowsePage, ServiceError>;
    using PageDone = std::function<void(const PageOutcome& outcome)>;
    // The searches of this instance waiting for one call's answer.
    struct SharedCall
    {
        QList<PageDone> waiting;
        QElapsedTimer sought;
        Asker asker; // the first search's, charged with the call
        // What the shared state may take of the first search's time.
        QDeadlineTimer stateDeadline;
        bool looked = false;
    };
    struct Gathered;
    struct KeptFailure
    {
        ServiceError error;
        qint64 untilMs = 0;
    };

    void sharedCall(const BrowseCall& call, int siteId, const Asker& asker, PageDone done);
    // Takes the answer kept by any instance, makes the call when no other
    // instance is making it, or waits a moment for the one that is.
    void seekAnswer(const BrowseCall& call, const QString& key, int siteId);
    void answerArrived(const QString& key, int siteId, const CallResult& result);
    void keepFailure(const QString& key, const ServiceError& error);
    void deliver(const QString& key, const PageOutcome& outcome);
    // fromCall: the answer came from a call of this instance, so its
    // warnings are logged. `key` names the shared call it answers.
    void pageOf(const CallResult& result, int siteId, bool fromCall, const QString& key, PageDone then);
    void finishSearch(Gathered& gathered);
    void remember(const Listing& listing);
    void treeVersionArrived(const CallResult& result, qint64 nowMs);
    // The feed of the tree version `key`, kept here or else asked for.
    void feedOfVersion(const QString& key, const QString& treeId);
    void treeArrived(const CallResult& result, const QString& versionKey);
    void serveFeed();
    QString cachePath(const QString& suffix) const;

    Settings m_settings;
    MsClock m_clock;
    BrowseClient::LogSink m_log;
    std::shared_ptr<SharedState> m_state;
    QHash<QString, SharedCall> m_shared;
    QHash<QString, KeptFailure> m_failures;
    QHash<qint64, QString> m_addresses;
    RelistMemory m_relists;
    CategoryTree m_tree;
    QByteArray m_feed;
    QString m_feedVersion; // "tree id:version" of m_feed
    qint64 m_feedCheckedMs = 0;
    QList<FeedDone> m_feedWaiting;
    // Last: it goes first, so answers it delivers while it closes still
    // find everything above.
    std::unique_ptr<BrowseClient> m_client;
};

} // namespace quorvel::service
