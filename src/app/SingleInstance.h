#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace quorvel {

// One running copy of the program per data folder. The first copy listens
// on a local socket beside its instance lock; a later start finds it there,
// asks it to bring its window to the front (or, started to sit in the tray,
// asks nothing) and ends. Whatever else connects is held only briefly and
// only a few at a time, so idle peers can never use up the copy's
// descriptors or keep a later start from being heard.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role { First, Later };

    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Finds out whether another copy runs on the data folder. When one does,
    // tells it to come to the front when `bringToFront` is set, and returns
    // Later; else this copy starts listening and is the first. Connecting and
    // listening happen under a lock, so of two copies started at the same
    // moment only one becomes the first.
    Role claim(bool bringToFront);

    // The socket this copy listens on; empty when it is not the first or
    // could not listen.
    QString listeningName() const;

signals:
    // A later start asked for the window.
    void frontRequested();

private:
    void acceptPeers();
    void readPeer(QLocalSocket* peer);
    void dropPeer(QLocalSocket* peer);

    const QString m_dataFolder;
    QLocalServer* m_server = nullptr;
    // The peers held now, oldest first.
    QList<QLocalSocket*> m_peers;
};

} // namespace quorvel
