#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVersionNumber>
#include <optional>

namespace quorvel {

// An installer is offered with a signed manifest: a few lines naming its
// version, its size and its SHA-256, signed with Ed25519 (libsodium's
// combined form: the 64-byte signature, then the lines). The signature thus
// binds the version too, so an older signed installer cannot be passed off
// as an update.
//
//     quorvel-alert-installer 1
//     version 1.5.0
//     size 1500000
//     sha256 <64 lower-case hexadecimal digits>
struct InstallerManifest
{
    QVersionNumber version;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

inline constexpr qsizetype kUpdatePublicKeyBytes = 32;
// A signed manifest is a few dozen bytes; anything much larger is not one.
inline constexpr qint64 kSignedManifestCap = 4096;

// The build's public key (32 bytes), or empty when the build named none:
// then no update is ever accepted.
QByteArray builtInUpdatePublicKey();

// The public key written as 64 hexadecimal digits; empty for any other text.
QByteArray publicKeyFromHex(QByteArrayView hex);

// The manifest inside a signed manifest, when its signature verifies under
// the 32-byte key and its lines are exactly of the form above; nothing
// otherwise.
std::optional<InstallerManifest> openSignedManifest(QByteArrayView signedManifest, QByteArrayView publicKey);

// A version written as digits and dots ("1.5.0"); null for any other text.
QVersionNumber plainVersion(QStringView text);

// Whether `offered` is newer than `running` ("1.4.0.0" is not newer than "1.4").
bool isNewerVersion(const QVersionNumber& offered, const QVersionNumber& running);

} // namespace quorvel
