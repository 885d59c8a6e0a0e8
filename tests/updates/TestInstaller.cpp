/*
 * Makes the installer scripts, keys and signed manifests for the update tests, mostly through the
 * service's own routines, so both sides share one format.
 */
#include "TestInstaller.h"

#include "Updates.h"

#include <QFile>
#include <QTest>

#include <sodium.h>

namespace quorvel::test {

QByteArray InstallerScript(const QString& recordPath, qsizetype size)
{
    QByteArray script = "#!/bin/sh\npwd > '" + recordPath.toUtf8() + "'\nexit 0\n";
    script += '#';
    // One byte is kept for the closing newline, so a size of 1500000 gives exactly that many
    // bytes. A size too small for the script itself adds no padding.
    if (script.size() < size)
        script += QByteArray(size - script.size() - 1, 'x');
    script += '\n';
    return script;
}

QString DevSigningKeyPath()
{
    return QStringLiteral(QUORVEL_DEV_SIGNING_KEY);
}

QByteArray DevSecretKey()
{
    QString error;
    // A key that cannot be loaded comes back as an empty array.
    return service::LoadSigningKey(DevSigningKeyPath(), &error).value_or(QByteArray());
}

QByteArray SignCombined(const QByteArray& secretKey, const QByteArray& data)
{
    return service::SignCombined(data, secretKey);
}

QByteArray ManifestLines(const QString& version, const QByteArray& installer)
{
    return service::InstallerManifest(version, installer);
}

QByteArray SignedManifest(const QByteArray& secretKey, const QString& version, const QByteArray& installer)
{
    return service::SignCombined(service::InstallerManifest(version, installer), secretKey);
}

QByteArray PublicKeyOf(const QByteArray& secretKey)
{
    return service::PublicKeyOf(secretKey);
}

QByteArray NewSecretKey()
{
    // sodium_init() returns 1 when already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        return {};
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    return secretKey;
}

bool WaitForFile(const QString& path, int ms)
{
    // The shell creates the file before pwd writes into it, so existence alone would be too early.
    return QTest::qWaitFor([&] { return QFile::exists(path) && QFile(path).size() > 0; }, ms);
}

} // namespace quorvel::test
