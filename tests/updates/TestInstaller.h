#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::test {

// A stand-in installer: a shell script that only records that it ran, by
// writing its working folder into `recordPath`, padded with a comment to
// `size` bytes so the download has something to show progress on.
QByteArray InstallerScript(const QString& recordPath, qsizetype size);

// The development signing key beside the service's test data, and what the
// service's own routines make of a secret key.
QString DevSigningKeyPath();
QByteArray DevSecretKey();
QByteArray SignWith(const QByteArray& secretKey, const QByteArray& data);
QByteArray PublicKeyOf(const QByteArray& secretKey);
// A fresh secret key, for "signed with another key".
QByteArray NewSecretKey();

// Waits up to `ms` for the file to appear.
bool WaitForFile(const QString& path, int ms = 15000);

} // namespace quorvel::test
