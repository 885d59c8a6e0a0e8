#pragma once

#include <QString>

namespace quorvel {

// The process-wide proxy values. Written on the UI thread by the proxy
// dialog, read by every request; always read and written as one snapshot.
struct ProxyValues
{
    bool useProxy = false;
    QString server;
    QString port; // as typed; read as a decimal integer per request
};

ProxyValues currentProxy();
void setCurrentProxy(const ProxyValues& values);

} // namespace quorvel
