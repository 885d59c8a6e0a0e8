/*
 * Formats elapsed times, currency signs and item links for display, and decides which addresses
 * count as web links.
 */
#include "results/ResultsText.h"

#include "results/ItemLinkMaker.h"

#include <QUrl>

namespace quorvel {

QString formatElapsed(qint32 seconds)
{
    QString text;
    if (seconds >= 3600)
        text += QString::number(seconds / 3600) + QStringLiteral("h ");
    // Tests the whole duration, not the minutes left over, so exact hours keep their minutes: 3600
    // gives "1h 0m 0s", 59 just "59s".
    if (seconds >= 60)
        text += QString::number((seconds % 3600) / 60) + QStringLiteral("m ");
    text += QString::number((seconds % 3600) % 60) + QStringLiteral("s");
    return text;
}

QString currencySign(const QString& code, const QString& target)
{
    const bool html = target == QLatin1String("html");
    if (code == QLatin1String("GBP"))
        return html ? QStringLiteral("&#163;") : QString(QChar(0x00A3));
    if (code == QLatin1String("EUR"))
        return html ? QStringLiteral("&#8364;") : QString(QChar(0x20AC));
    return html ? QStringLiteral("&#36;") : QStringLiteral("$");
}

QString itemLink(const QString& itemId)
{
    return ItemLinkMaker()(itemId);
}

bool isWebAddress(const QUrl& address)
{
    // QUrl stores the scheme in lower case, so "HTTP" passes the comparison too.
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace quorvel
