#pragma once

#include <QTcpServer>

namespace quorvel::service {

// A listening socket that drops a connection once it has sent more than
// maxRequestBytes without getting an answer, so a hostile client cannot
// make the server hold an endless request in memory.
class GuardedTcpServer final : public QTcpServer
{
    Q_OBJECT

public:
    explicit GuardedTcpServer(qint64 maxRequestBytes, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 m_maxRequestBytes;
};

} // namespace quorvel::service
