/*
 * Checks a detached Ed25519 signature over bytes in memory or over a file. VerifyFileSignature
 * maps the file and passes the view to VerifyDetachedSignature, which makes the actual decision.
 * The key comes from hexadecimal text, and text of the wrong form gives an empty key, which the
 * length check then refuses.
 */
#include "updates/InstallerSignature.h"

#include "base/Logging.h"

#include <QFile>

#include <sodium.h>

#include <cctype>

namespace quorvel {

namespace {

const unsigned char* Bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

} // namespace

QByteArray PublicKeyFromHex(QByteArrayView hex)
{
    const QByteArray text = hex.toByteArray().trimmed();
    if (text.size() != 2 * kUpdatePublicKeyBytes)
        return {};
    // fromHex would silently skip a bad character and return a shorter key, so each one is checked
    // first.
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QByteArray::fromHex(text);
}

QByteArray BuiltInUpdatePublicKey()
{
    return PublicKeyFromHex(QUORVEL_UPDATE_PUBLIC_KEY);
}

bool VerifyDetachedSignature(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey)
{
    static_assert(kInstallerSignatureBytes == crypto_sign_BYTES);
    static_assert(kUpdatePublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
    // libsodium gets bare pointers for the signature and the key and reads 64 and 32 bytes from
    // them, so other lengths must be refused before the call.
    if (signature.size() != kInstallerSignatureBytes || publicKey.size() != kUpdatePublicKeyBytes)
        return false;
    if (sodium_init() < 0) {
        LogError(lcUpdates, QStringLiteral("libsodium could not start"));
        return false;
    }
    return crypto_sign_verify_detached(Bytes(signature), Bytes(data), quint64(data.size()), Bytes(publicKey)) == 0;
}

bool VerifyFileSignature(const QString& path, QByteArrayView signature, QByteArrayView publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    uchar* mapped = file.map(0, file.size());
    if (!mapped) {
        LogError(lcUpdates, QStringLiteral("Cannot map the installer: ") + file.errorString());
        return false;
    }
    const bool verified = VerifyDetachedSignature(
        QByteArrayView(reinterpret_cast<const char*>(mapped), file.size()), signature, publicKey);
    // The view points into the mapping, so the verdict is taken before the unmap.
    file.unmap(mapped);
    return verified;
}

} // namespace quorvel
