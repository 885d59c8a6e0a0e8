/*
 * Finds the process's own sockets through the descriptor list in /proc and shuts down those whose
 * peer matches. The descriptors are not closed: they still belong to their holders, who must close
 * them as usual.
 */
#include "platform/SocketShutdown.h"

#ifdef Q_OS_LINUX
#include <QDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

namespace quorvel {

int shutDownSocketsTo(const QHostAddress& address, quint16 port)
{
    int shut = 0;
#ifdef Q_OS_LINUX
    // QDir::System is needed because a socket's entry is a link to a target such as
    // "socket:[123]", which is no real path; without the flag such entries are left out.
    const QStringList descriptors = QDir(QStringLiteral("/proc/self/fd"))
                                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : descriptors) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat status
        { };
        // A descriptor may have been closed since the listing, as the one used for the listing
        // itself is; fstat then fails and it is skipped.
        if (!ok || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // Fails for sockets without a peer, such as listening ones.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        QHostAddress peerAddress;
        quint16 peerPort = 0;
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            peerAddress.setAddress(ntohl(in->sin_addr.s_addr));
            peerPort = ntohs(in->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            peerAddress.setAddress(in6->sin6_addr.s6_addr);
            peerPort = ntohs(in6->sin6_port);
        } else {
            continue;
        }
        if (peerPort == port && peerAddress.isEqual(address, QHostAddress::TolerantConversion)
            && ::shutdown(fd, SHUT_RDWR) == 0)
            ++shut;
    }
#else
    Q_UNUSED(address);
    Q_UNUSED(port);
#endif
    return shut;
}

} // namespace quorvel
