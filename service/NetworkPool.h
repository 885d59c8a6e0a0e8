#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <memory>
#include <vector>

class QNetworkReply;

namespace quorvel::service {

// Outbound HTTP for a busy server. Over HTTP/1.1 one QNetworkAccessManager
// sends at most six requests to a host at a time and queues the rest, so
// under load the bridge's calls would wait for each other far longer than
// the marketplace takes to answer them. The pool spreads the requests over
// as many managers as keep each below that, up to `mostAtOnce` requests
// under way; beyond that they wait in the managers.
class NetworkPool
{
public:
    // What Qt sends to one host through one manager at a time.
    static constexpr int kRequestsPerManager = 6;

    explicit NetworkPool(int mostAtOnce);
    NetworkPool(const NetworkPool&) = delete;
    NetworkPool& operator=(const NetworkPool&) = delete;
    ~NetworkPool();

    // Through the least busy manager; the reply belongs to that manager.
    QNetworkReply* get(const QNetworkRequest& request);
    QNetworkReply* post(const QNetworkRequest& request, const QByteArray& body);

private:
    struct Lane
    {
        std::unique_ptr<QNetworkAccessManager> manager;
        // Shared with the replies' handlers, so a reply that finishes as
        // the pool closes touches nothing freed.
        std::shared_ptr<int> underWay;
    };

    Lane& leastBusy();
    QNetworkReply* counted(Lane& lane, QNetworkReply* reply);

    int m_mostManagers;
    std::vector<Lane> m_lanes;
};

} // namespace quorvel::service
