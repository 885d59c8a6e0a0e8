#include "app/SingleInstance.h"

#include "base/Logging.h"
#include "platform/LocalSocketName.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <chrono>

namespace quorvel {

namespace {
const QByteArray kFrontRequest = QByteArrayLiteral("front\n");
// A peer says one short word; anything longer is not a copy of this program.
constexpr qint64 kLongestRequest = 16;
constexpr int kGuardWaitMs = 10000;
constexpr int kPeerWaitMs = 3000;
// A later start says its word as soon as it is connected; a peer still
// there after this long, talking or not, is no start of this program.
constexpr std::chrono::milliseconds kPeerDeadline{2000};
// Peers held at once. A newcomer past them pushes out the oldest: a later
// start is always the newest peer, so a crowd of idle ones cannot shut it out.
constexpr qsizetype kMostPeers = 8;
const QString kGuardName = QStringLiteral("instance.socket.lock");
} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent) : QObject(parent), m_dataFolder(dataFolder)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(bool bringToFront)
{
    QLockFile guard(QDir(m_dataFolder).filePath(kGuardName));
    // Held only for this call: a holder that died leaves a stale lock, taken over.
    guard.setStaleLockTime(0);
    if (!guard.tryLock(kGuardWaitMs))
        logError(lcApp, QStringLiteral("Instance guard not taken; going on without it"));

    const QString name = instanceSocketName(m_dataFolder);
    QLocalSocket peer;
    peer.connectToServer(name);
    if (peer.waitForConnected(kPeerWaitMs)) {
        if (bringToFront) {
            peer.write(kFrontRequest);
            peer.waitForBytesWritten(kPeerWaitMs);
        }
        peer.disconnectFromServer();
        if (peer.state() != QLocalSocket::UnconnectedState)
            peer.waitForDisconnected(kPeerWaitMs);
        return Role::Later;
    }

    // Nobody answers: a socket file left there belongs to a copy that ended
    // without removing it.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // This copy still runs; only a later start cannot find it.
        logError(lcApp, QStringLiteral("Cannot listen on %1: %2").arg(name, m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return Role::First;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPeers);
    return Role::First;
}

QString SingleInstance::listeningName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void SingleInstance::acceptPeers()
{
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        if (m_peers.size() >= kMostPeers)
            dropPeer(m_peers.first());
        m_peers.append(peer);
        peer->setReadBufferSize(kLongestRequest);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readPeer(peer); });
        // A start that said its word and hung up is heard before it goes.
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
            readPeer(peer);
            dropPeer(peer);
        });
        QTimer::singleShot(kPeerDeadline, peer, [this, peer] { dropPeer(peer); });
        readPeer(peer);
    }
}

void SingleInstance::dropPeer(QLocalSocket* peer)
{
    if (!m_peers.removeOne(peer))
        return;
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

void SingleInstance::readPeer(QLocalSocket* peer)
{
    if (peer->canReadLine()) {
        const bool asksForFront = peer->readLine(kLongestRequest + 1) == kFrontRequest;
        dropPeer(peer);
        if (asksForFront)
            emit frontRequested();
    } else if (peer->bytesAvailable() >= kLongestRequest) {
        dropPeer(peer);
    }
}

} // namespace quorvel
