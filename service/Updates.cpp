/*
 * Signs installer manifests with Ed25519 and words the answer to the update check. A key made by
 * writeNewKeyPair is read back by loadSigningKey, which hands on the 64-byte form whatever form
 * the file had; signCombined and publicKeyOf take only that form. What gets signed is the short
 * text from installerManifest, which ties a version to an installer through its size and hash.
 * Functions that call libsodium start it first through sodiumReady.
 */
#include "Updates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <sodium.h>

namespace quorvel::service {

namespace {

bool sodiumReady()
{
    // sodium_init gives 1 when the library is already started, so asking again is no failure; only
    // -1 is.
    return sodium_init() >= 0;
}

// The key file holds at most a few hundred bytes; anything larger is not one.
constexpr qint64 kLongestKeyFile = 4096;

} // namespace

QByteArray updateReply(const QString& version, const QString& notes)
{
    return (QStringLiteral("Version: ") + version + QStringLiteral("\r\nNotes: ") + notes).toUtf8();
}

std::optional<QByteArray> loadSigningKey(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the signing key %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte more than allowed is asked for: getting 4097 bytes back proves the file too large
    // without reading the rest.
    QByteArray bytes = file.read(kLongestKeyFile + 1);
    if (bytes.size() > kLongestKeyFile) {
        *error = QStringLiteral("the signing key %1 is too large to be a key").arg(path);
        return std::nullopt;
    }
    // Only the hexadecimal form is trimmed, for the newline an editor leaves. A raw key is kept
    // byte for byte, since one of its bytes may happen to equal a space or newline.
    const QByteArray trimmed = bytes.trimmed();
    const bool hex = !trimmed.isEmpty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
    // 128 digits are a secret key and 64 a seed; any other count leaves bytes as read, for the
    // size checks below to judge.
    if (hex && (trimmed.size() == 2 * crypto_sign_SECRETKEYBYTES || trimmed.size() == 2 * crypto_sign_SEEDBYTES))
        bytes = QByteArray::fromHex(trimmed);
    if (!sodiumReady()) {
        *error = QStringLiteral("libsodium could not start");
        return std::nullopt;
    }
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    auto* sk = reinterpret_cast<unsigned char*>(secret.data());
    if (bytes.size() == crypto_sign_SEEDBYTES) {
        crypto_sign_seed_keypair(publicKey, sk, reinterpret_cast<const unsigned char*>(bytes.constData()));
        return secret;
    }
    if (bytes.size() == crypto_sign_SECRETKEYBYTES) {
        // The secret key carries its public half; a damaged file would sign
        // with a key nobody can check against, so refuse it.
        crypto_sign_ed25519_sk_to_pk(publicKey, reinterpret_cast<const unsigned char*>(bytes.constData()));
        unsigned char seed[crypto_sign_SEEDBYTES];
        unsigned char derived[crypto_sign_PUBLICKEYBYTES];
        // The first 32 bytes of a secret key are its seed and the last 32 its public key. Deriving
        // the pair again from the seed gives the public half that belongs to it, and leaves in sk
        // the key to return.
        crypto_sign_ed25519_sk_to_seed(seed, reinterpret_cast<const unsigned char*>(bytes.constData()));
        crypto_sign_seed_keypair(derived, sk, seed);
        sodium_memzero(seed, sizeof seed);
        if (sodium_memcmp(derived, publicKey, sizeof derived) != 0) {
            *error = QStringLiteral("the signing key %1 is damaged: its two halves do not belong together").arg(path);
            return std::nullopt;
        }
        return secret;
    }
    *error = QStringLiteral("the signing key %1 is neither a 64-byte secret key nor a 32-byte seed").arg(path);
    return std::nullopt;
}

bool isPlainVersion(const QString& version)
{
    // One to four numbers: 1.5.0 passes, v1.5 and 1.2.3.4.5 do not. Nine digits keep each number
    // within a 32-bit int.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return plain.match(version).hasMatch();
}

QByteArray installerManifest(const QString& version, const QByteArray& installer)
{
    // The heading, the names and their order are part of what is signed, so a reader must expect
    // exactly these bytes. loadEdition checks the version with isPlainVersion before it comes
    // here.
    return QByteArrayLiteral("quorvel-alert-installer 1\nversion ") + version.toLatin1() + "\nsize "
           + QByteArray::number(installer.size()) + "\nsha256 "
           + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + '\n';
}

QByteArray signCombined(const QByteArray& data, const QByteArray& secretKey)
{
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signedData(crypto_sign_BYTES + data.size(), '\0');
    unsigned long long length = 0;
    // crypto_sign puts 64 bytes of signature before the data, so 200 bytes become 264. A good
    // result is thus never empty, which leaves empty free to mean failure.
    crypto_sign(reinterpret_cast<unsigned char*>(signedData.data()), &length,
                reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()),
                reinterpret_cast<const unsigned char*>(secretKey.constData()));
    signedData.truncate(qsizetype(length));
    return signedData;
}

QByteArray publicKeyOf(const QByteArray& secretKey)
{
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return publicKey;
}

std::optional<QByteArray> writeNewKeyPair(const QString& secretPath, QString* error)
{
    if (!sodiumReady()) {
        *error = QStringLiteral("libsodium could not start");
        return std::nullopt;
    }
    QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secret.data()));
    // New files only, made with their final permissions: an existing key is
    // never overwritten and the secret is never readable by others.
    const auto save = [error](const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, mode) || file.write(bytes) != bytes.size()
            || !file.flush()) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return false;
        }
        return true;
    };
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The public key is written only after the secret one was saved, so a secretPath already taken
    // leaves both files as they were.
    const bool ok = save(secretPath, secret, ownerOnly)
                    && save(secretPath + QStringLiteral(".pub"), publicKey,
                            ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    sodium_memzero(secret.data(), size_t(secret.size()));
    if (!ok)
        return std::nullopt;
    return publicKey;
}

} // namespace quorvel::service
