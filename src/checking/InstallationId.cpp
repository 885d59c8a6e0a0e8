/*
 * Builds the address for an error report, which names the installation by an identifier read from
 * the settings store or, when none is usable there, made and stored on the spot.
 */
#include "checking/InstallationId.h"

#include "base/GenerationToken.h"
#include "net/Endpoints.h"
#include "platform/SettingsStore.h"

#include <QMutex>
#include <QUrl>

namespace quorvel {

namespace {
const QString kInstallIdValue = QStringLiteral("installid");
constexpr qsizetype kTokenLength = 12;

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString installationId()
{
    // Two checks failing at once must not make two identifiers.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    SettingsStore store;
    const auto kept = store.readString(keys::kProgram, kInstallIdValue);
    // A stored value of any length other than 12 counts as none and is overwritten with a new
    // token.
    if (kept && kept->size() == kTokenLength)
        return *kept;
    const QString made = generationToken();
    store.writeString(keys::kProgram, kInstallIdValue, made);
    return made;
}

QString errorReportAddress(const QString& errorCode)
{
    // Base64 text may contain "+", "/" and "=", which can carry a meaning of their own in a query,
    // so it is percent-encoded as well.
    const QString identifier = QString::fromLatin1(installationId().toLatin1().toBase64());
    return endpoints::httpAddress(endpoints::serviceHost(), endpoints::kErrorReportPath + QStringLiteral("?t=")
                                                                + encoded(identifier) + QStringLiteral("&c=")
                                                                + encoded(errorCode));
}

} // namespace quorvel
