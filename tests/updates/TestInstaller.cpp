#include "TestInstaller.h"

#include <QFile>
#include <QTest>

#include <sodium.h>

namespace quorvel::test {

QByteArray InstallerScript(const QString& recordPath, qsizetype size)
{
    QByteArray script = "#!/bin/sh\npwd > '" + recordPath.toUtf8() + "'\nexit 0\n";
    script += '#';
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
    QFile file(DevSigningKeyPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromHex(file.readAll().trimmed());
}

QByteArray SignWith(const QByteArray& secretKey, const QByteArray& data)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

QByteArray PublicKeyOf(const QByteArray& secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return publicKey;
}

QByteArray NewSecretKey()
{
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
    return QTest::qWaitFor([&] { return QFile::exists(path) && QFile(path).size() > 0; }, ms);
}

} // namespace quorvel::test
