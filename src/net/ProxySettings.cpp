/*
 * Keeps one process-wide set of proxy values behind a mutex and copies it in and out whole, so a
 * reader never meets a half-written set.
 */
#include "net/ProxySettings.h"

#include <QMutex>

namespace quorvel {

namespace {
QMutex& proxyMutex()
{
    static QMutex mutex;
    return mutex;
}
ProxyValues& proxyValues()
{
    static ProxyValues values;
    return values;
}
} // namespace

ProxyValues CurrentProxy()
{
    QMutexLocker lock(&proxyMutex());
    return proxyValues();
}

void SetCurrentProxy(const ProxyValues& values)
{
    QMutexLocker lock(&proxyMutex());
    proxyValues() = values;
}

} // namespace quorvel
