#pragma once

#include "net/ProxySettings.h"

#include <QChar>
#include <QString>
#include <optional>

namespace quorvel {

// The proxy settings as stored under "Software\QuorVel\proxy": "useproxy"
// (integer, non-zero means on), "proxyserv" and "proxyport" (texts). Each
// member is set only when its value is present, so a missing value leaves the
// dialog's control as it was designed.
struct StoredProxy
{
    std::optional<bool> useProxy;
    std::optional<QString> server;
    std::optional<QString> port;
};

// Reads the stored values without creating the key.
StoredProxy loadStoredProxy();

// Writes all three values, creating the key when missing, changed or not.
void saveStoredProxy(const ProxyValues& values);

// Whether a character typed into the port field is kept: a digit, a full stop
// or backspace. Pasted text does not pass through here.
bool portKeyAccepted(QChar typed);

// With the proxy on, both the address and the port must be filled in.
bool proxyEntryComplete(const ProxyValues& values);

} // namespace quorvel
