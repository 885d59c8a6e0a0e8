// The update reply and the installer signature.
#include "ServiceTestSupport.h"
#include "TempHome.h"
#include "Updates.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace quorvel::service;

namespace {

bool Verifies(const QByteArray& signature, const QByteArray& data, const QByteArray& publicKey)
{
    return signature.size() == crypto_sign_BYTES && publicKey.size() == crypto_sign_PUBLICKEYBYTES
           && crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                          reinterpret_cast<const unsigned char*>(data.constData()),
                                          quint64(data.size()),
                                          reinterpret_cast<const unsigned char*>(publicKey.constData()))
                  == 0;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class UpdatesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void replyHasVersionAndNotesLines()
    {
        const QStringList lines = QString::fromUtf8(UpdateReply(QStringLiteral("1.5"), QStringLiteral("Fixes")))
                                      .split(QStringLiteral("\r\n"));
        QCOMPARE(lines, (QStringList{QStringLiteral("Version: 1.5"), QStringLiteral("Notes: Fixes")}));
    }

    void newKeyPairSignsAnInstallerThatVerifies()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("signing.key"));
        QString error;
        const std::optional<QByteArray> publicKey = WriteNewKeyPair(keyPath, &error);
        QVERIFY2(publicKey, qPrintable(error));
        QFile pub(keyPath + QStringLiteral(".pub"));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        QCOMPARE(pub.readAll(), *publicKey);
        QCOMPARE(QFile::permissions(keyPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        const std::optional<QByteArray> secret = LoadSigningKey(keyPath, &error);
        QVERIFY2(secret, qPrintable(error));
        QCOMPARE(PublicKeyOf(*secret), *publicKey);
        const QByteArray installer = QByteArray("MZ installer body ").repeated(1000);
        const QByteArray signature = SignDetached(installer, *secret);
        QVERIFY(Verifies(signature, installer, *publicKey));

        QByteArray tampered = installer;
        tampered[10] = 'X';
        QVERIFY(!Verifies(signature, tampered, *publicKey));
        QVERIFY(!Verifies(signature.left(63), installer, *publicKey));
    }

    void neverOverwritesAnExistingKey()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("k"));
        WriteFile(keyPath, "keep me");
        QString error;
        QVERIFY(!WriteNewKeyPair(keyPath, &error));
        QVERIFY(!error.isEmpty());
        QFile kept(keyPath);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }

    void readsTheKeyFileForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("raw secret key") << "raw" << true;
        QTest::newRow("hex secret key") << "hex" << true;
        QTest::newRow("raw seed") << "seed" << true;
        QTest::newRow("hex seed with line break") << "hexseed" << true;
        QTest::newRow("damaged secret key") << "damaged" << false;
        QTest::newRow("wrong length") << "short" << false;
        QTest::newRow("missing file") << "missing" << false;
    }

    void readsTheKeyFileForms()
    {
        QFETCH(QString, form);
        QFETCH(bool, accepted);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        const QByteArray secret(reinterpret_cast<const char*>(sk), sizeof sk);
        const QByteArray seed = secret.left(crypto_sign_SEEDBYTES);
        QByteArray contents;
        if (form == QStringLiteral("raw"))
            contents = secret;
        else if (form == QStringLiteral("hex"))
            contents = secret.toHex();
        else if (form == QStringLiteral("seed"))
            contents = seed;
        else if (form == QStringLiteral("hexseed"))
            contents = seed.toHex().toUpper() + "\n";
        else if (form == QStringLiteral("damaged"))
            contents = secret.left(40) + QByteArray(24, '\x11');
        else if (form == QStringLiteral("short"))
            contents = secret.left(40);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("key"));
        if (form != QStringLiteral("missing"))
            WriteFile(path, contents);
        QString error;
        const std::optional<QByteArray> loaded = LoadSigningKey(path, &error);
        QCOMPARE(loaded.has_value(), accepted);
        if (accepted)
            QCOMPARE(PublicKeyOf(*loaded), QByteArray(reinterpret_cast<const char*>(pk), sizeof pk));
        else
            QVERIFY(!error.isEmpty());
    }
};

QUORVEL_TEST_MAIN(UpdatesTest)
#include "tst_service_updates.moc"
