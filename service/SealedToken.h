#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::service {

// The marketplace token is kept in Redis only sealed (XSalsa20-Poly1305,
// libsodium's secretbox) with a key the instances share, so neither the
// link nor Redis's memory, its dumps or its replicas ever hold it readable.

inline constexpr int kSharedKeyBytes = 32;

// The shared key from an owner-only file: 32 bytes, raw or as 64
// hexadecimal digits. A failure names the file, never the key.
std::optional<QByteArray> loadSharedKey(const QString& file, QString* error);

// A new random nonce and the sealed token, in Base64.
QByteArray sealToken(const QByteArray& token, const QByteArray& key);
// The token, when `sealed` was sealed with `key`, is untouched, and holds
// a value that may stand in an HTTP header; nothing otherwise.
std::optional<QByteArray> openToken(const QByteArray& sealed, const QByteArray& key);

// Whether a token may go into the Authorization header as it is: visible
// ASCII only (no space, CR, LF or other control), at most 8 KiB.
bool isHeaderSafeToken(const QByteArray& token);

} // namespace quorvel::service
