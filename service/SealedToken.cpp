/*
 * Loads the shared key, seals the token with it and opens it again. Both directions agree on one
 * layout of nonce, MAC and ciphertext, and opening returns a token only once the MAC and header
 * checks pass.
 */
#include "SealedToken.h"

#include "PrivateFile.h"

#include <sodium.h>

namespace quorvel::service {

namespace {

constexpr qsizetype kLongestToken = 8 * 1024;

} // namespace

std::optional<QByteArray> loadSharedKey(const QString& file, QString* error)
{
    const std::optional<QByteArray> text = readPrivateFile(file, QStringLiteral("shared key file"), 4096, error);
    if (!text)
        return std::nullopt;
    QByteArray key = *text;
    // Tested before trimming, since a raw key may begin or end with a whitespace byte.
    if (key.size() != kSharedKeyBytes) {
        const QByteArray hex = key.trimmed();
        key = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so 64 characters with two bad ones
        // decode to 31 bytes; both lengths must match.
        if (hex.size() != 2 * kSharedKeyBytes || key.size() != kSharedKeyBytes) {
            *error = QStringLiteral("the shared key file %1 must hold 32 bytes, raw or as 64 hexadecimal digits "
                                    "(head -c 32 /dev/urandom > FILE)")
                         .arg(file);
            return std::nullopt;
        }
    }
    return key;
}

QByteArray sealToken(const QByteArray& token, const QByteArray& key)
{
    if (sodium_init() < 0 || key.size() != kSharedKeyBytes)
        return {};
    // A 100-byte token gives 24 + 16 + 100 = 140 bytes, or 188 Base64 characters.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + token.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // secretbox needs a nonce not used before with the same key; it need not be secret, so it
    // travels in front.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(token.constData()),
                          quint64(token.size()), out, reinterpret_cast<const unsigned char*>(key.constData()));
    return sealed.toBase64();
}

std::optional<QByteArray> openToken(const QByteArray& sealed, const QByteArray& key)
{
    const QByteArray bytes = QByteArray::fromBase64(sealed);
    constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sodium_init() < 0 || key.size() != kSharedKeyBytes || bytes.size() <= kOverhead
        || bytes.size() > kOverhead + kLongestToken)
        return std::nullopt;
    QByteArray token(bytes.size() - kOverhead, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The length passed covers the MAC as well, so only the nonce is subtracted.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()), in + crypto_secretbox_NONCEBYTES,
                                   quint64(bytes.size() - crypto_secretbox_NONCEBYTES), in,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        return std::nullopt;
    if (!isHeaderSafeToken(token))
        return std::nullopt;
    return token;
}

bool isHeaderSafeToken(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > kLongestToken)
        return false;
    // Bytes from 0x80 up fail whether char is signed or not: they compare as negative or as above
    // 0x7f.
    return std::all_of(token.cbegin(), token.cend(), [](char c) { return c > 0x20 && c < 0x7f; });
}

} // namespace quorvel::service
