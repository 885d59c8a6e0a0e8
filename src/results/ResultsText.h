#pragma once

#include <QString>

class QUrl;

namespace quorvel {

// Elapsed time as "[Hh ][Mm ]Ss"; hours are not folded into days.
QString formatElapsed(qint32 seconds);

// The sign of a currency code (exact match). For the target "html" the sign
// is an HTML character reference; for any other target the plain character.
// Unknown codes get the dollar sign.
QString currencySign(const QString& code, const QString& target);

// The marketplace item page through the affiliate redirect. The item id is
// inserted as stored.
QString itemLink(const QString& itemId);

// Makes item links as itemLink does, reading the affiliate host and campaign
// once: a page of thousands of rows makes one link for each.
class ItemLinkMaker
{
public:
    ItemLinkMaker();
    QString operator()(const QString& itemId) const;

private:
    QString m_head;
};

// Whether an address may be shown as a link or opened in the user's browser:
// http or https with a host.
bool isWebAddress(const QUrl& address);

} // namespace quorvel
