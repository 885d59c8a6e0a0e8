#pragma once

#include <QTcpServer>

namespace quorvel::service {

// A listening socket that keeps a hostile or forgotten client from holding
// the server: a connection is dropped once it has sent more than
// maxRequestBytes without getting an answer, when a request's header has
// not come whole within the header time (from its first byte, or from the
// connection), and when it stays idle between requests longer than the
// idle time. A request that asks for "Connection: close" has its link
// closed once its answer went out.
class GuardedTcpServer final : public QTcpServer
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxRequestBytes = 64 * 1024;
        int headerMs = 10000;
        // Longer than a reverse proxy keeps an idle link to its upstream
        // (nginx: 60 s), so the proxy always closes first.
        int idleMs = 75000;
    };

    explicit GuardedTcpServer(Limits limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Limits m_limits;
};

} // namespace quorvel::service
