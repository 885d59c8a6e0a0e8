/*
 * Builds a search request's signature from two nested SHA-1 passes, the inner digest entering the
 * outer as hexadecimal text.
 */
#include "Signature.h"

#include <QCryptographicHash>

namespace quorvel::service {

QString sha1Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString requestSignature(const QString& query, const QString& key, const QString& pageSize)
{
    return sha1Hex(key + sha1Hex(query + key + pageSize));
}

} // namespace quorvel::service
