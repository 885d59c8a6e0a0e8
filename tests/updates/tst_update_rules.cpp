// The update reply's reading, the size and percent texts, the addresses and
// the signature check: plain rules, driven by tables.
#include "TempHome.h"
#include "TestInstaller.h"
#include "updates/InstallerSignature.h"
#include "updates/UpdateRules.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

class TestUpdateRules : public QObject
{
    Q_OBJECT

private slots:
    void reply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("description");

        QTest::newRow("exact version line") << "Version: 1.4.0\r\nNotes: Fixes" << true << false
                                            << QStringList{"No new version found"};
        QTest::newRow("exact version line alone") << "Version: 1.4.0" << true << false
                                                  << QStringList{"No new version found"};
        QTest::newRow("trailing space kept") << "Version: 1.4.0 \r\nNotes: Fixes" << true << true
                                             << QStringList{"New version found: 1.4.0 ", "Fixes"};
        QTest::newRow("lower-case prefix still removed") << "version: 1.4.0\r\nNotes: Fixes" << true << true
                                                         << QStringList{"New version found: 1.4.0", "Fixes"};
        QTest::newRow("older version counts as new") << "Version: 1.3.9\r\nNotes: Old" << true << true
                                                     << QStringList{"New version found: 1.3.9", "Old"};
        QTest::newRow("version 1.5 with Fixes") << "Version: 1.5\r\nNotes: Fixes" << true << true
                                                << QStringList{"New version found: 1.5", "Fixes"};
        QTest::newRow("prefixes removed wherever, any case")
            << "VERSION: 2.0 version: x\r\nnotes: a Notes: b" << true << true
            << QStringList{"New version found: 2.0 x", "a b"};
        QTest::newRow("one line: new version, empty notes") << "Version: 1.5" << true << true
                                                            << QStringList{"New version found: 1.5", ""};
        QTest::newRow("third line ignored") << "Version: 1.5\r\nNotes: A\r\nmore" << true << true
                                            << QStringList{"New version found: 1.5", "A"};
        QTest::newRow("odd first line") << "<html><b>Login</b>\r\n<p>portal" << true << true
                                        << QStringList{"New version found: <html><b>Login</b>", "<p>portal"};
        QTest::newRow("fetch failed") << "ERROR" << false << false
                                      << QStringList{"Unable to access server. Please try again"};
    }

    void reply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, reachable);
        QFETCH(bool, found);
        QFETCH(QStringList, description);
        const UpdateCheckOutcome outcome = InterpretUpdateReply(reply, QStringLiteral("1.4.0"));
        QCOMPARE(outcome.reachable, reachable);
        QCOMPARE(outcome.found, found);
        QCOMPARE(outcome.description, description);
    }

    void replyBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("description");

        QTest::newRow("LF lines, outer blanks") << QByteArray("\n Version: 1.5\nNotes: Fixes \n") << true
                                                << QStringList{"New version found: 1.5", "Fixes"};
        QTest::newRow("empty body is a failure") << QByteArray() << false
                                                 << QStringList{"Unable to access server. Please try again"};
        QTest::newRow("blanks only") << QByteArray(" \r\n\t") << false
                                     << QStringList{"Unable to access server. Please try again"};
        QTest::newRow("binary: controls and bad bytes shown as replacement")
            << QByteArray("Version: \x01\xff\x1b[2J\r\nNotes: a\x0b" "b") << true
            << QStringList{QStringLiteral("New version found: \uFFFD\uFFFD\uFFFD[2J"), QStringLiteral("a\uFFFDb")};
        QTest::newRow("separators cannot add lines") << QByteArray("Version: 1\xe2\x80\xa8" "2") << true
                                                     << QStringList{QStringLiteral("New version found: 1\uFFFD2"), ""};
        QTest::newRow("cut at NUL") << QByteArray("Version: 1.4.0\0garbage", 23) << true
                                    << QStringList{"No new version found"};
    }

    void replyBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);
        QFETCH(QStringList, description);
        const UpdateCheckOutcome outcome = InterpretUpdateReplyBody(body, QStringLiteral("1.4.0"));
        QCOMPARE(outcome.reachable, reachable);
        QCOMPARE(outcome.description, description);
    }

    void sizeLabel_data()
    {
        QTest::addColumn<qint64>("workMax");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");

        QTest::newRow("1500000 bytes") << qint64(1500000) << "en_US" << "1.43 Mb";
        QTest::newRow("comma separator") << qint64(1500000) << "de_DE" << "1,43 Mb";
        QTest::newRow("nothing announced") << qint64(0) << "en_US" << "0.00 Mb";
        QTest::newRow("remainder of a KiB dropped") << qint64(1023) << "en_US" << "0.00 Mb";
        QTest::newRow("one MiB") << qint64(1048576) << "en_US" << "1.00 Mb";
        QTest::newRow("no group separator") << qint64(1200) * 1048576 << "en_US" << "1200.00 Mb";
    }

    void sizeLabel()
    {
        QFETCH(qint64, workMax);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(SizeLabelText(workMax, QLocale(locale)), text);
    }

    void percent_data()
    {
        QTest::addColumn<qint64>("transferred");
        QTest::addColumn<qint64>("workMax");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        QTest::newRow("1 of 8, half to even down") << qint64(1) << qint64(8) << "0" << "12";
        QTest::newRow("3 of 8, half to even up") << qint64(3) << qint64(8) << "12" << "38";
        QTest::newRow("500 of 1000") << qint64(500) << qint64(1000) << "0" << "50";
        QTest::newRow("all") << qint64(1000) << qint64(1000) << "50" << "100";
        QTest::newRow("nothing yet keeps it") << qint64(0) << qint64(1000) << "0" << "0";
        QTest::newRow("no total keeps it") << qint64(700) << qint64(0) << "0" << "0";
    }

    void percent()
    {
        QFETCH(qint64, transferred);
        QFETCH(qint64, workMax);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(PercentAfterProgress(transferred, workMax, before), after);
    }

    void addressesDifferWithinTheirRanges()
    {
        QRandomGenerator random(7);
        for (int i = 0; i < 200; ++i) {
            const QString check = UpdateCheckPath(random);
            QVERIFY(check.startsWith(QStringLiteral("/updates.php?ABB=")));
            const int n = check.mid(17).toInt();
            QVERIFY(n >= 0 && n <= 546);
            const QString installer = InstallerDownloadPath(random);
            QVERIFY(installer.startsWith(InstallerServerPath() + QStringLiteral("?ABB=")));
            const int m = installer.section(QLatin1Char('='), 1).toInt();
            QVERIFY(m >= 0 && m <= 148);
        }
        QCOMPARE(SignatureAddressOf(QUrl(QStringLiteral("http://h:1/download/QuorvelAlert.run?ABB=5"))),
                 QUrl(QStringLiteral("http://h:1/download/QuorvelAlert.run.sig?ABB=5")));
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("followed");

        QTest::newRow("http to another host") << "http://a/x" << "http://b/y" << true;
        QTest::newRow("http to https") << "http://a/x" << "https://b/y" << true;
        QTest::newRow("https to https") << "https://a/x" << "https://b/y" << true;
        QTest::newRow("https down to http") << "https://a/x" << "http://b/y" << false;
        QTest::newRow("to a local file") << "http://a/x" << "file:///etc/passwd" << false;
        QTest::newRow("to ftp") << "http://a/x" << "ftp://b/y" << false;
    }

    void redirects()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, followed);
        QCOMPARE(IsFollowableRedirect(QUrl(from), QUrl(to)), followed);
    }

    void signature_data()
    {
        QTest::addColumn<int>("tamper");  // 0 good, 1 byte changed, 2 short, 3 wrong key, 4 no key, 5 long
        QTest::addColumn<bool>("verifies");
        QTest::newRow("good") << 0 << true;
        QTest::newRow("file changed by one byte") << 1 << false;
        QTest::newRow("short signature") << 2 << false;
        QTest::newRow("wrong key") << 3 << false;
        QTest::newRow("no key") << 4 << false;
        QTest::newRow("signature with a byte more") << 5 << false;
    }

    void signature()
    {
        QFETCH(int, tamper);
        QFETCH(bool, verifies);
        const QByteArray secretKey = NewSecretKey();
        QByteArray installer = QByteArray("#!/bin/sh\nexit 0\n").repeated(3000);
        QByteArray signature = SignWith(secretKey, installer);
        QByteArray publicKey = PublicKeyOf(secretKey);
        switch (tamper) {
        case 1: installer[4000] = char(installer[4000] ^ 1); break;
        case 2: signature.chop(1); break;
        case 3: publicKey = PublicKeyOf(NewSecretKey()); break;
        case 4: publicKey.clear(); break;
        case 5: signature.append('\0'); break;
        default: break;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TH.run"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(installer);
        file.close();
        QCOMPARE(VerifyFileSignature(path, signature, publicKey), verifies);
        QCOMPARE(VerifyDetachedSignature(installer, signature, publicKey), verifies);
    }

    void emptyOrMissingFileNeverVerifies()
    {
        const QByteArray secretKey = NewSecretKey();
        const QByteArray signature = SignWith(secretKey, {});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!VerifyFileSignature(path, signature, PublicKeyOf(secretKey)));
        QVERIFY(!VerifyFileSignature(dir.filePath(QStringLiteral("missing")), signature, PublicKeyOf(secretKey)));
    }

    void builtInKeyIsUsable()
    {
        QCOMPARE(BuiltInUpdatePublicKey().size(), kUpdatePublicKeyBytes);
        QCOMPARE(PublicKeyOf(DevSecretKey()).size(), kUpdatePublicKeyBytes);
        QVERIFY(PublicKeyFromHex("00").isEmpty());
        QVERIFY(PublicKeyFromHex(QByteArray(64, 'g')).isEmpty());
        QCOMPARE(PublicKeyFromHex(QByteArray(64, 'a')).size(), kUpdatePublicKeyBytes);
    }
};

QUORVEL_TEST_MAIN(TestUpdateRules)
#include "tst_update_rules.moc"
