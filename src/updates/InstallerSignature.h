#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quorvel {

// Installers are signed with Ed25519: a detached 64-byte signature over the
// whole file, checked against the public key built into the program.
inline constexpr qsizetype kInstallerSignatureBytes = 64;
inline constexpr qsizetype kUpdatePublicKeyBytes = 32;

// The build's public key (32 bytes), or empty when the build set no usable
// key; then nothing ever verifies.
QByteArray BuiltInUpdatePublicKey();

// The public key written as 64 hexadecimal digits; empty for any other text.
QByteArray PublicKeyFromHex(QByteArrayView hex);

// True only for a signature of exactly 64 bytes that libsodium accepts for
// the data under a 32-byte key.
bool VerifyDetachedSignature(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey);

// The same over the whole file, read through a memory map; an empty or
// unreadable file never verifies.
bool VerifyFileSignature(const QString& path, QByteArrayView signature, QByteArrayView publicKey);

} // namespace quorvel
