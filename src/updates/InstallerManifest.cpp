/*
 * Verifies and reads the signed text that describes an installer, and supplies the key and version
 * rules used with it. openSignedManifest checks the sizes, lets libsodium verify the signature,
 * and passes the text on to readManifest only after that succeeds. The parser is strict: one
 * unexpected line, blank or digit makes the result empty rather than partly filled. Nothing here
 * keeps state between calls.
 */
#include "updates/InstallerManifest.h"

#include "base/Logging.h"

#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <sodium.h>

namespace quorvel {

namespace {

const QByteArray kManifestHeading = QByteArrayLiteral("quorvel-alert-installer 1");
constexpr int kSha256Bytes = 32;
// A size fits a qint64 with room: at most 15 digits.
constexpr int kLongestSize = 15;

const unsigned char* bytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char*>(view.data());
}

bool allHex(QByteArrayView text)
{
    for (const char c : text) {
        // isxdigit is undefined for negative values, and a plain char above 127 may be negative,
        // hence the cast.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// "name value" with exactly one space; the value, or nothing.
std::optional<QByteArray> field(const QByteArray& line, QByteArrayView name)
{
    // The size test demands at least one character after the space. For "size 1500000" the space
    // sits at index 4 and the value starts at index 5.
    if (!line.startsWith(name) || line.size() <= name.size() + 1 || line.at(name.size()) != ' ')
        return std::nullopt;
    return line.mid(name.size() + 1);
}

std::optional<InstallerManifest> readManifest(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    // One closing line feed leaves an empty fifth piece, which is dropped. A second one would
    // leave five lines and be refused, and carriage returns make the heading differ.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != 4 || lines.at(0) != kManifestHeading)
        return std::nullopt;
    const auto version = field(lines.at(1), "version");
    const auto size = field(lines.at(2), "size");
    const auto sha256 = field(lines.at(3), "sha256");
    if (!version || !size || !sha256)
        return std::nullopt;
    InstallerManifest manifest;
    manifest.version = plainVersion(QString::fromLatin1(*version));
    const bool digits = size->size() <= kLongestSize
                        && std::all_of(size->begin(), size->end(), [](char c) { return c >= '0' && c <= '9'; });
    // toLongLong would also take a sign or surrounding blanks, so only plain digits reach it.
    // Anything else becomes 0, which the next check refuses together with a declared size of zero.
    manifest.size = digits ? size->toLongLong() : 0;
    if (manifest.version.isNull() || manifest.size <= 0 || sha256->size() != 2 * kSha256Bytes || !allHex(*sha256))
        return std::nullopt;
    manifest.sha256 = QByteArray::fromHex(*sha256);
    return manifest;
}

} // namespace

QByteArray publicKeyFromHex(QByteArrayView hex)
{
    const QByteArray text = hex.toByteArray().trimmed();
    // fromHex skips characters that are not hexadecimal, so length and digits are checked first:
    // 64 digits then give exactly 32 bytes.
    if (text.size() != 2 * kUpdatePublicKeyBytes || !allHex(text))
        return {};
    return QByteArray::fromHex(text);
}

QByteArray builtInUpdatePublicKey()
{
    return publicKeyFromHex(QUORVEL_UPDATE_PUBLIC_KEY);
}

std::optional<InstallerManifest> openSignedManifest(QByteArrayView signedManifest, QByteArrayView publicKey)
{
    static_assert(kUpdatePublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
    // libsodium reads a full key whatever the view's length, so a shorter one must not get
    // through. Requiring more than the signature alone also keeps the buffer size below positive.
    if (publicKey.size() != kUpdatePublicKeyBytes || signedManifest.size() <= crypto_sign_BYTES
        || signedManifest.size() > kSignedManifestCap)
        return std::nullopt;
    if (sodium_init() < 0) {
        logError(lcUpdates, QStringLiteral("libsodium could not start"));
        return std::nullopt;
    }
    QByteArray text(signedManifest.size() - crypto_sign_BYTES, '\0');
    unsigned long long length = 0;
    if (crypto_sign_open(reinterpret_cast<unsigned char*>(text.data()), &length, bytes(signedManifest),
                         quint64(signedManifest.size()), bytes(publicKey))
        != 0)
        return std::nullopt;
    text.truncate(qsizetype(length));
    return readManifest(text);
}

QVersionNumber plainVersion(QStringView text)
{
    // Nine digits at most keep each part within an int: 999999999 is below 2147483647.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    if (!plain.match(text).hasMatch())
        return {};
    return QVersionNumber::fromString(text);
}

bool isNewerVersion(const QVersionNumber& offered, const QVersionNumber& running)
{
    // normalized drops trailing zeros, without which "1.4.0" would rank above "1.4".
    return !offered.isNull() && QVersionNumber::compare(offered.normalized(), running.normalized()) > 0;
}

} // namespace quorvel
