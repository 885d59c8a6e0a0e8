#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvel::service {

// The answer to the update check: "Version: ..." and "Notes: ..." on two lines.
QByteArray updateReply(const QString& version, const QString& notes);

// Reads an Ed25519 secret key: libsodium's 64-byte secret key or its
// 32-byte seed, either raw or written as hexadecimal digits. Returns the
// 64-byte secret key, or nothing with the reason in *error.
std::optional<QByteArray> loadSigningKey(const QString& path, QString* error);

// Whether the text is a version of digits and dots, as an installer's
// manifest must name it ("1.5.0").
bool isPlainVersion(const QString& version);

// The manifest of an installer: a heading line, then its version, its size
// in bytes and its SHA-256 in hexadecimal, one "name value" a line.
QByteArray installerManifest(const QString& version, const QByteArray& installer);

// The data signed in libsodium's combined form: the 64-byte Ed25519
// signature followed by the data. Empty when the key is no secret key.
QByteArray signCombined(const QByteArray& data, const QByteArray& secretKey);
// The 32-byte public key of a secret key.
QByteArray publicKeyOf(const QByteArray& secretKey);

// Makes a new key pair: the secret key (64 raw bytes, readable by the owner
// only) into secretPath and the public key (32 raw bytes) beside it with
// ".pub" appended. Returns the public key, or nothing with the reason.
std::optional<QByteArray> writeNewKeyPair(const QString& secretPath, QString* error);

} // namespace quorvel::service
