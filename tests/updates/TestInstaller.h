#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::test {

// A stand-in installer: a shell script that only records that it ran, by
// writing its working folder into `recordPath`, padded with a comment to
// `size` bytes so the download has something to show progress on.
QByteArray installerScript(const QString& recordPath, qsizetype size);

// The development signing key beside the service's test data, and what the
// service's own routines make of a secret key.
QString devSigningKeyPath();
QByteArray devSecretKey();
QByteArray publicKeyOf(const QByteArray& secretKey);
// The data after its signature, as the service signs a manifest.
QByteArray signCombined(const QByteArray& secretKey, const QByteArray& data);
// The installer's manifest lines naming `version`, as the service writes them.
QByteArray manifestLines(const QString& version, const QByteArray& installer);
// The installer's manifest naming `version`, signed as the service does.
QByteArray signedManifest(const QByteArray& secretKey, const QString& version, const QByteArray& installer);
// A fresh secret key, for "signed with another key".
QByteArray newSecretKey();

// Waits up to `ms` for the file to appear.
bool waitForFile(const QString& path, int ms = 15000);

} // namespace quorvel::test
