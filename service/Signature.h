#pragma once

#include <QString>

namespace quorvel::service {

// SHA-1 of the text's UTF-8 bytes as 40 lower-case hexadecimal digits.
QString sha1Hex(const QString& text);

// The signature a search request carries: the digest of the key followed by
// the digest of the query, the key and the page size.
QString requestSignature(const QString& query, const QString& key, const QString& pageSize);

} // namespace quorvel::service
