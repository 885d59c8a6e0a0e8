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
// inserted as stored; ItemLinkMaker makes many for less.
QString itemLink(const QString& itemId);

// Whether an address may be shown as a link or opened in the user's browser:
// http or https with a host.
bool isWebAddress(const QUrl& address);

} // namespace quorvel
