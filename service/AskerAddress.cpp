/*
 * Turns a connection's peer address and its forwarded-for header into one text key: askerKey picks
 * the address that stands for the client, and keyOf brings it to a form in which one client keeps
 * one key.
 */
#include "AskerAddress.h"

namespace quorvel::service {

namespace {

QString keyOf(QHostAddress address)
{
    // Also set for an IPv4-mapped IPv6 address, so both notations of one IPv4 client share a key.
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(ipv4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address.toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

bool trusted(const QHostAddress& address, const QList<QHostAddress>& proxies)
{
    return std::any_of(proxies.cbegin(), proxies.cend(),
                       [&address](const QHostAddress& proxy) { return proxy.isEqual(address); });
}

} // namespace

QString askerKey(const QHostAddress& peer, const QByteArray& forwardedFor, const QList<QHostAddress>& trustedProxies)
{
    QHostAddress asker = peer;
    if (trusted(peer, trustedProxies)) {
        const QList<QByteArray> hops = forwardedFor.split(',');
        // Read from the right because each proxy appends; whatever stands left of the first
        // unlisted hop is the client's own claim.
        for (auto hop = hops.crbegin(); hop != hops.crend(); ++hop) {
            const QHostAddress address(QString::fromLatin1(hop->trimmed()));
            // A hop that is not an address says nothing to rely on: the
            // proxy itself stands for the client then.
            if (address.isNull())
                break;
            asker = address;
            if (!trusted(address, trustedProxies))
                break;
        }
    }
    return keyOf(asker);
}

} // namespace quorvel::service
