/*
 * Makes the fake installers, keys and signed manifests that the update tests serve. Signing goes
 * through the service's own routines, so the client is tested against what the service really
 * produces. A secret key from devSecretKey() or newSecretKey() goes into the signing helpers, and
 * its public half from publicKeyOf() goes to the client.
 */
#include "TestInstaller.h"

#include "Updates.h"

#include <QFile>
#include <QTest>
#include <sodium.h>

namespace quorvel::test {

QByteArray installerScript(const QString& recordPath, qsizetype size)
{
    QByteArray script = "#!/bin/sh\npwd > '" + recordPath.toUtf8() + "'\nexit 0\n";
    // The shell stops at exit 0 and does not reach the padding. One byte is kept back for the
    // newline, so the result has exactly `size` bytes unless the commands are already longer.
    script += '#';
    if (script.size() < size)
        script += QByteArray(size - script.size() - 1, 'x');
    script += '\n';
    return script;
}

QString devSigningKeyPath()
{
    return QStringLiteral(QUORVEL_DEV_SIGNING_KEY);
}

QByteArray devSecretKey()
{
    QString error;
    return service::loadSigningKey(devSigningKeyPath(), &error).value_or(QByteArray());
}

QByteArray signCombined(const QByteArray& secretKey, const QByteArray& data)
{
    return service::signCombined(data, secretKey);
}

QByteArray manifestLines(const QString& version, const QByteArray& installer)
{
    return service::installerManifest(version, installer);
}

QByteArray signedManifest(const QByteArray& secretKey, const QString& version, const QByteArray& installer)
{
    return service::signCombined(service::installerManifest(version, installer), secretKey);
}

QByteArray publicKeyOf(const QByteArray& secretKey)
{
    return service::publicKeyOf(secretKey);
}

QByteArray newSecretKey()
{
    if (sodium_init() < 0)
        return {};
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    return secretKey;
}

bool waitForFile(const QString& path, int ms)
{
    // The shell creates the file before pwd writes into it, so an empty file does not count yet.
    return QTest::qWaitFor([&] { return QFile::exists(path) && QFile(path).size() > 0; }, ms);
}

} // namespace quorvel::test
