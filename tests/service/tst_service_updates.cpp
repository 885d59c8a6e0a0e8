// The update reply, the signing key and the installer's signed manifest.
#include "ServiceTestSupport.h"
#include "TempHome.h"
#include "Updates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

using namespace quorvel::service;

namespace {

// The data inside a signed text, when it verifies under the key.
std::optional<QByteArray> opened(const QByteArray& signedText, const QByteArray& publicKey)
{
    // Both lengths are checked before anything is allocated: a text under crypto_sign_BYTES would
    // give a negative data size below, and crypto_sign_open reads a full public key whatever
    // length it was handed.
    if (signedText.size() < crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return std::nullopt;
    // The combined form is a 64-byte signature followed by the message, so the message takes the
    // input length less 64; a bare 64-byte signature leaves room for zero bytes.
    QByteArray data(signedText.size() - crypto_sign_BYTES, '\0');
    unsigned long long length = 0;
    // A non-zero result means the signature does not match the message under this key; the buffer
    // is then dropped, so callers see either verified data or nullopt.
    if (crypto_sign_open(reinterpret_cast<unsigned char*>(data.data()), &length,
                         reinterpret_cast<const unsigned char*>(signedText.constData()), quint64(signedText.size()),
                         reinterpret_cast<const unsigned char*>(publicKey.constData()))
        != 0)
        return std::nullopt;
    return data.left(qsizetype(length));
}

// A failing QVERIFY or QCOMPARE returns from this helper only. The failure is recorded, but the
// calling test carries on with its next statement.
void writeFile(const QString& path, const QByteArray& bytes)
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
    // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure,
    // so both non-negative results pass. It runs before the tests that make keys.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void replyHasVersionAndNotesLines()
    {
        // Comparing the whole split list also fixes the ending: a closing line break would add a
        // third, empty element and fail.
        const QStringList lines = QString::fromUtf8(updateReply(QStringLiteral("1.5"), QStringLiteral("Fixes")))
                                      .split(QStringLiteral("\r\n"));
        QCOMPARE(lines, (QStringList{QStringLiteral("Version: 1.5"), QStringLiteral("Notes: Fixes")}));
    }

    void manifestNamesVersionSizeAndDigest()
    {
        // The text is 18 bytes long, so 1000 copies make the 18000 in the expected size line.
        const QByteArray installer = QByteArray("MZ installer body ").repeated(1000);
        QCOMPARE(installerManifest(QStringLiteral("1.5.0"), installer),
                 "quorvel-alert-installer 1\nversion 1.5.0\nsize 18000\nsha256 "
                     + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex() + "\n");
    }

    void plainVersions_data()
    {
        // Plain means one to four numeric parts joined by dots. The version goes into the manifest
        // as a line of its own, so a line break inside it could pass for a further field, as the
        // last row tries with "size 1".
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("plain");
        QTest::newRow("three parts") << "1.5.0" << true;
        QTest::newRow("one part") << "2" << true;
        QTest::newRow("four parts") << "1.2.3.4" << true;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("suffix") << "1.5-beta" << false;
        QTest::newRow("space") << "1.5 " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("line break") << "1.5\nsize 1" << false;
    }

    void plainVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, plain);
        QCOMPARE(isPlainVersion(version), plain);
    }

    // Follows a key from creation to use: written to disk, loaded back, used for signing, then
    // checked with the public half that creation returned.
    void newKeyPairSignsAnInstallerThatVerifies()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("signing.key"));
        QString error;
        const std::optional<QByteArray> publicKey = writeNewKeyPair(keyPath, &error);
        QVERIFY2(publicKey, qPrintable(error));
        QFile pub(keyPath + QStringLiteral(".pub"));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        // The .pub file holds the raw key bytes, with no encoding or line break around them.
        QCOMPARE(pub.readAll(), *publicKey);
        // Masks out the group and other read bits and expects neither to be set on the secret key
        // file.
        QCOMPARE(QFile::permissions(keyPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        const std::optional<QByteArray> secret = loadSigningKey(keyPath, &error);
        QVERIFY2(secret, qPrintable(error));
        QCOMPARE(publicKeyOf(*secret), *publicKey);
        const QByteArray manifest = installerManifest(QStringLiteral("1.5.0"), QByteArray("MZ installer body "));
        const QByteArray signedManifest = signCombined(manifest, *secret);
        // A failed verification becomes an empty array here, so it shows up as a mismatch with the
        // manifest instead of reading an empty optional.
        QCOMPARE(opened(signedManifest, *publicKey).value_or(QByteArray()), manifest);

        QByteArray tampered = signedManifest;
        // Index 64 + 10 is the eleventh byte of the message, the "e" of "alert", so the data
        // changes while the signature stays whole. Writing to the copy leaves signedManifest as it
        // was for the next check.
        tampered[crypto_sign_BYTES + 10] = 'X';
        QVERIFY(!opened(tampered, *publicKey));
        // Dropping the first byte shifts the signature against the message; the rest is still
        // longer than 64 bytes, so it is the verification that refuses it and not the length
        // check.
        QVERIFY(!opened(signedManifest.mid(1), *publicKey));
        QVERIFY(signCombined(manifest, QByteArray("not a key")).isEmpty());
    }

    // Creating a pair over an existing file has to fail with a message and leave the old bytes in
    // place, since an overwritten signing key could not be recovered.
    void neverOverwritesAnExistingKey()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("k"));
        writeFile(keyPath, "keep me");
        QString error;
        QVERIFY(!writeNewKeyPair(keyPath, &error));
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
        // A libsodium secret key is the 32-byte seed followed by the 32-byte public key, so its
        // first half is enough to rebuild the pair.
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
        // For "missing" the contents stay empty and no file is made, which tests a failed open and
        // not an empty file.
        if (form != QStringLiteral("missing"))
            writeFile(path, contents);
        QString error;
        const std::optional<QByteArray> loaded = loadSigningKey(path, &error);
        QCOMPARE(loaded.has_value(), accepted);
        // The comparison above has already returned on a mismatch, so an accepted row is sure to
        // have a value here. All accepted forms must lead to the same public key.
        if (accepted)
            QCOMPARE(publicKeyOf(*loaded), QByteArray(reinterpret_cast<const char*>(pk), sizeof pk));
        else
            QVERIFY(!error.isEmpty());
    }
};

QUORVEL_TEST_MAIN(UpdatesTest)
#include "tst_service_updates.moc"
