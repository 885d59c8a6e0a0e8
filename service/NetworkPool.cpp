#include "NetworkPool.h"

#include <QNetworkReply>
#include <algorithm>

namespace quorvel::service {

NetworkPool::NetworkPool(int mostAtOnce)
    : m_mostManagers(std::max(1, (mostAtOnce + kRequestsPerManager - 1) / kRequestsPerManager))
{
}

NetworkPool::~NetworkPool() = default;

NetworkPool::Lane& NetworkPool::leastBusy()
{
    // The first lanes are preferred on a tie, so a quiet server keeps
    // reusing the same warm connections.
    const auto least = std::min_element(m_lanes.begin(), m_lanes.end(),
                                        [](const Lane& a, const Lane& b) { return *a.underWay < *b.underWay; });
    if (least != m_lanes.end() && (*least->underWay < kRequestsPerManager || int(m_lanes.size()) >= m_mostManagers))
        return *least;
    auto manager = std::make_unique<QNetworkAccessManager>();
    // Every answer is read as it comes; a redirect is an answer too.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_lanes.push_back({std::move(manager), std::make_shared<int>(0)});
    return m_lanes.back();
}

QNetworkReply* NetworkPool::counted(Lane& lane, QNetworkReply* reply)
{
    ++*lane.underWay;
    QObject::connect(reply, &QNetworkReply::finished, reply, [underWay = lane.underWay] { --*underWay; });
    return reply;
}

QNetworkReply* NetworkPool::get(const QNetworkRequest& request)
{
    Lane& lane = leastBusy();
    return counted(lane, lane.manager->get(request));
}

QNetworkReply* NetworkPool::post(const QNetworkRequest& request, const QByteArray& body)
{
    Lane& lane = leastBusy();
    return counted(lane, lane.manager->post(request, body));
}

} // namespace quorvel::service
