#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace quorvel::service {

// The key a client's share of the day's calls is counted by: its address,
// or, when the peer is one of the trusted reverse proxies, the address that
// proxy says it forwarded for (the last one in X-Forwarded-For that no
// trusted proxy added). An IPv6 client counts by its /64 network, which one
// host holds whole. The search carries no installation identifier, so an
// install is known by its address.
QString askerKey(const QHostAddress& peer, const QByteArray& forwardedFor, const QList<QHostAddress>& trustedProxies);

} // namespace quorvel::service
