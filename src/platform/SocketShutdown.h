#pragma once

#include <QHostAddress>

namespace quorvel {

// Shuts down, at the system level, every socket of this process connected to
// the address and port, whoever holds it: its reads see the end at once. For
// a connection that its owner cannot be made to drop otherwise. How many were
// shut; always 0 where the system offers no way to find them.
int shutDownSocketsTo(const QHostAddress& address, quint16 port);

} // namespace quorvel
