/*
 * Reads and writes the proxy values in the settings store and checks what is entered for them.
 */
#include "net/ProxyStore.h"

#include "platform/SettingsStore.h"

namespace quorvel {

namespace {
const QString kUseProxy = QStringLiteral("useproxy");
const QString kServer = QStringLiteral("proxyserv");
const QString kPort = QStringLiteral("proxyport");
} // namespace

StoredProxy loadStoredProxy()
{
    const SettingsStore store;
    StoredProxy stored;
    // Without the key all three members stay unset, which a caller can tell from a proxy stored as
    // off.
    if (!store.keyExists(keys::kProxy))
        return stored;
    if (const auto use = store.readInteger(keys::kProxy, kUseProxy))
        stored.useProxy = *use != 0;
    stored.server = store.readString(keys::kProxy, kServer);
    stored.port = store.readString(keys::kProxy, kPort);
    return stored;
}

void saveStoredProxy(const ProxyValues& values)
{
    SettingsStore store;
    store.writeInteger(keys::kProxy, kUseProxy, values.useProxy ? 1 : 0);
    store.writeString(keys::kProxy, kServer, values.server);
    store.writeString(keys::kProxy, kPort, values.port);
}

bool portKeyAccepted(QChar typed)
{
    const char16_t code = typed.unicode();
    return (code >= u'0' && code <= u'9') || code == u'.' || code == u'\b';
}

bool proxyEntryComplete(const ProxyValues& values)
{
    // Only emptiness is tested, and with the proxy off empty fields pass too.
    return !values.useProxy || (!values.server.isEmpty() && !values.port.isEmpty());
}

} // namespace quorvel
