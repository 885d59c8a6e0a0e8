/*
 * Nests one digest in another: key "k", query "q" and size "50" give Sha1Hex("k" +
 * Sha1Hex("qk50")).
 */
#include "Signature.h"

#include <QCryptographicHash>

namespace quorvel::service {

QString Sha1Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString RequestSignature(const QString& query, const QString& key, const QString& pageSize)
{
    return Sha1Hex(key + Sha1Hex(query + key + pageSize));
}

} // namespace quorvel::service
