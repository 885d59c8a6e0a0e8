/*
 * Holds a single ProxyValues for the whole process; reader and writer each copy the full struct
 * under one mutex, so no caller sees half-changed values.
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

ProxyValues currentProxy()
{
    QMutexLocker lock(&proxyMutex());
    return proxyValues();
}

void setCurrentProxy(const ProxyValues& values)
{
    QMutexLocker lock(&proxyMutex());
    proxyValues() = values;
}

} // namespace quorvel
