// The update reply's reading, the size and percent texts, the addresses and
// the signed manifest with its versions: plain rules, driven by tables.
#include "TempHome.h"
#include "TestInstaller.h"
#include "updates/InstallerManifest.h"
#include "updates/UpdateRules.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

// Checks the update rules against fixed tables, without a server or a window. Qt Test calls each
// slot ending in _data first and then runs the slot of the same name once per row; QFETCH pulls
// the values out by column name, so names and types must agree in both. Each run builds its own
// input, so rows share no state and can be run alone. The reply slots go from a first line of text
// through fetch failures to raw bytes, the manifest slots sign their text with throwaway keys
// before opening it. The version both groups measure against is 1.4.0.
class TestUpdateRules : public QObject
{
    Q_OBJECT

private slots:
    // The rule behind the rows: a first line exactly equal to "Version: 1.4.0" means nothing new.
    // Any other first line that carries a version counts as new, whatever its number, and a line
    // without one makes the server unreachable. The order of versions plays no part here;
    // isNewerVersion decides that.
    void reply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("description");

        QTest::newRow("exact version line")
            << "Version: 1.4.0\r\nNotes: Fixes" << true << false << QStringList{"No new version found"};
        QTest::newRow("exact version line alone")
            << "Version: 1.4.0" << true << false << QStringList{"No new version found"};
        // The extra space breaks the exact match, so the same number is reported as new, and the
        // space survives into the shown text.
        QTest::newRow("trailing space kept")
            << "Version: 1.4.0 \r\nNotes: Fixes" << true << true << QStringList{"New version found: 1.4.0 ", "Fixes"};
        // The match with the current version minds case although the removal of the prefix does
        // not, so the same 1.4.0 ends up as a new version.
        QTest::newRow("lower-case prefix still removed")
            << "version: 1.4.0\r\nNotes: Fixes" << true << true << QStringList{"New version found: 1.4.0", "Fixes"};
        QTest::newRow("older version counts as new")
            << "Version: 1.3.9\r\nNotes: Old" << true << true << QStringList{"New version found: 1.3.9", "Old"};
        QTest::newRow("version 1.5 with Fixes")
            << "Version: 1.5\r\nNotes: Fixes" << true << true << QStringList{"New version found: 1.5", "Fixes"};
        // Every "Notes: " in the line goes, not just the leading one: "notes: a Notes: b" loses
        // both and leaves "a b".
        QTest::newRow("prefixes removed in any case")
            << "VERSION: 2.0\r\nnotes: a Notes: b" << true << true << QStringList{"New version found: 2.0", "a b"};
        QTest::newRow("version with a suffix")
            << "Version: 2.0-beta1\r\nNotes: Try" << true << true << QStringList{"New version found: 2.0-beta1", "Try"};
        // A reachable new version gives two entries even when the reply has no second line; the
        // notes are then an empty string, not a missing entry.
        QTest::newRow("one line: new version, empty notes")
            << "Version: 1.5" << true << true << QStringList{"New version found: 1.5", ""};
        QTest::newRow("third line ignored")
            << "Version: 1.5\r\nNotes: A\r\nmore" << true << true << QStringList{"New version found: 1.5", "A"};
        // A first line that is no version line is no answer of the update
        // server: a captive portal's page, an error text.
        const QStringList unreachable{"Unable to access server. Please try again"};
        QTest::newRow("portal page") << "<html><b>Login</b>\r\n<p>portal" << false << false << unreachable;
        QTest::newRow("version text without a version") << "Version: soon\r\nNotes: x" << false << false << unreachable;
        // Removing both prefixes leaves "2.0 x", and the words behind the number keep it from
        // passing as a version.
        QTest::newRow("version then more words")
            << "Version: 2.0 version: x\r\nNotes: x" << false << false << unreachable;
        QTest::newRow("no prefix") << "1.5\r\nNotes: x" << false << false << unreachable;
        // U+202E makes the characters after it display from right to left, so the version shown
        // would differ from the one received. The whole reply is refused instead of being cleaned.
        QTest::newRow("direction override inside the version")
            << QStringLiteral("Version: 1.5\u202E0.1\r\nNotes: x") << false << false << unreachable;
        QTest::newRow("a body reading ERROR")
            << "ERROR" << false << false << QStringList{"Unable to access server. Please try again"};
    }

    void reply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, reachable);
        QFETCH(bool, found);
        QFETCH(QStringList, description);
        const UpdateCheckOutcome outcome = interpretUpdateReply(reply, QStringLiteral("1.4.0"));
        QCOMPARE(outcome.reachable, reachable);
        QCOMPARE(outcome.found, found);
        QCOMPARE(outcome.description, description);
    }

    // The dialog hands over the fetch's result: a failure of any kind leaves
    // the server unreachable, an answer is read as above.
    void fetchResult_data()
    {
        // The kind travels as an int and is cast back in fetchResult(). The answered row's 0 is a
        // filler that is not used there.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("description");

        const QStringList unreachable{"Unable to access server. Please try again"};
        QTest::newRow("answered") << true << 0 << true << QStringList{"New version found: 1.5", "Fixes"};
        QTest::newRow("connection refused") << false << int(FetchFailure::Kind::Network) << false << unreachable;
        QTest::newRow("HTTP 404") << false << int(FetchFailure::Kind::HttpStatus) << false << unreachable;
        QTest::newRow("proxy unusable") << false << int(FetchFailure::Kind::NotSent) << false << unreachable;
        QTest::newRow("empty answer") << false << int(FetchFailure::Kind::Empty) << false << unreachable;
    }

    void fetchResult()
    {
        QFETCH(bool, answered);
        QFETCH(int, kind);
        QFETCH(bool, reachable);
        QFETCH(QStringList, description);
        // The failure carries its own text, "why", but the expected description is the fixed
        // sentence, so that detail must not reach the user.
        const FetchResult reply = answered
                                      ? FetchResult::withBody(QStringLiteral("Version: 1.5\r\nNotes: Fixes"))
                                      : FetchResult::withFailure({FetchFailure::Kind(kind), 0, QStringLiteral("why")});
        const UpdateCheckOutcome outcome = interpretUpdateReply(reply, QStringLiteral("1.4.0"));
        QCOMPARE(outcome.reachable, reachable);
        // The one answered body offers 1.5 against 1.4.0, so found equals answered in each row; a
        // failure must not claim a new version.
        QCOMPARE(outcome.found, answered);
        QCOMPARE(outcome.description, description);
    }

    void replyBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("description");

        // The body is trimmed before its lines are read: without that, the leading line feed would
        // make the first line empty and the server unreachable. A bare line feed ends a line just
        // as CR LF does.
        QTest::newRow("LF lines, outer blanks")
            << QByteArray("\n Version: 1.5\nNotes: Fixes \n") << true << QStringList{"New version found: 1.5", "Fixes"};
        QTest::newRow("empty body is a failure")
            << QByteArray() << false << QStringList{"Unable to access server. Please try again"};
        QTest::newRow("blanks only") << QByteArray(" \r\n\t") << false
                                     << QStringList{"Unable to access server. Please try again"};
        // 0x01, 0xFF, ESC and 0x0B each become one U+FFFD, so no terminal or control sequence gets
        // through. The literal is split after \x0b because a hex escape takes all hex digits that
        // follow and would swallow the "b".
        QTest::newRow("binary: controls and bad bytes shown as replacement")
            << QByteArray("Version: 1.5\r\nNotes: \x01\xff\x1b[2Ja\x0b"
                          "b")
            << true
            << QStringList{QStringLiteral("New version found: 1.5"), QStringLiteral("\uFFFD\uFFFD\uFFFD[2Ja\uFFFDb")};
        // The bytes E2 80 A8 are U+2028, the Unicode line separator. It turns into a single
        // U+FFFD, so the notes stay one line.
        QTest::newRow("separators cannot add lines")
            << QByteArray("Version: 1.5\r\nNotes: a\xe2\x80\xa8"
                          "b")
            << true << QStringList{QStringLiteral("New version found: 1.5"), QStringLiteral("a\uFFFDb")};
        // Embeddings, overrides, isolates and marks would turn the text round.
        QTest::newRow("direction controls shown as replacement")
            << QStringLiteral("Version: 1.5\r\nNotes: a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i"
                              "\u2069j\u200Ek\u200Fl\u061Cm")
                   .toUtf8()
            << true
            << QStringList{QStringLiteral("New version found: 1.5"),
                           QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf\uFFFDg\uFFFDh\uFFFDi\uFFFDj\uFFFDk"
                                          "\uFFFDl\uFFFDm")};
        QTest::newRow("portal page with status 200")
            << QByteArray("<!DOCTYPE html>\n<html><body>Sign in</body></html>") << false
            << QStringList{"Unable to access server. Please try again"};
        // The length is given because a QByteArray built from a plain C string stops at the first
        // NUL, and the garbage would not be in the test. 14 characters, the NUL, 7 letters and the
        // literal's own ending NUL make 23. Reading must stop at the first NUL, which leaves the
        // exact line for 1.4.0.
        QTest::newRow("cut at NUL") << QByteArray("Version: 1.4.0\0garbage", 23) << true
                                    << QStringList{"No new version found"};
    }

    void replyBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);
        QFETCH(QStringList, description);
        const UpdateCheckOutcome outcome = interpretUpdateReplyBody(body, QStringLiteral("1.4.0"));
        QCOMPARE(outcome.reachable, reachable);
        QCOMPARE(outcome.description, description);
    }

    void sizeLabel_data()
    {
        // A row value must have exactly the type of its column, which is why the numbers below are
        // wrapped in qint64.
        QTest::addColumn<qint64>("workMax");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");

        // The unit is 1024 * 1024 bytes despite the "Mb": 1500000 / 1048576 is about 1.43, where a
        // decimal megabyte would give 1.50.
        QTest::newRow("1500000 bytes") << qint64(1500000) << "en_US"
                                       << "1.43 Mb";
        QTest::newRow("comma separator") << qint64(1500000) << "de_DE"
                                         << "1,43 Mb";
        QTest::newRow("nothing announced") << qint64(0) << "en_US"
                                           << "0.00 Mb";
        QTest::newRow("remainder of a KiB dropped") << qint64(1023) << "en_US"
                                                    << "0.00 Mb";
        QTest::newRow("one MiB") << qint64(1048576) << "en_US"
                                 << "1.00 Mb";
        // QLocale puts group separators into numbers by default, so "1,200.00" would appear unless
        // they are turned off.
        QTest::newRow("no group separator") << qint64(1200) * 1048576 << "en_US"
                                            << "1200.00 Mb";
    }

    void sizeLabel()
    {
        QFETCH(qint64, workMax);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(sizeLabelText(workMax, QLocale(locale)), text);
    }

    void percent_data()
    {
        QTest::addColumn<qint64>("transferred");
        QTest::addColumn<qint64>("workMax");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // 1 / 8 is 12.5 percent and 3 / 8 is 37.5. A tie goes to the even neighbour, so the first
        // gives 12 and the second 38; rounding halves up would give 13 for the first.
        QTest::newRow("1 of 8, half to even down") << qint64(1) << qint64(8) << "0"
                                                   << "12";
        QTest::newRow("3 of 8, half to even up") << qint64(3) << qint64(8) << "12"
                                                 << "38";
        QTest::newRow("500 of 1000") << qint64(500) << qint64(1000) << "0"
                                     << "50";
        QTest::newRow("all") << qint64(1000) << qint64(1000) << "50"
                             << "100";
        QTest::newRow("nothing yet keeps it") << qint64(0) << qint64(1000) << "0"
                                              << "0";
        // With a total of 0 there is no share to compute and nothing to divide by, so the text
        // shown before is expected back.
        QTest::newRow("no total keeps it") << qint64(700) << qint64(0) << "0"
                                           << "0";
    }

    void percent()
    {
        QFETCH(qint64, transferred);
        QFETCH(qint64, workMax);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(percentAfterProgress(transferred, workMax, before), after);
    }

    void addressesDifferWithinTheirRanges()
    {
        // The fixed seed gives the same 200 pairs of addresses on each run, so a failure can be
        // repeated.
        QRandomGenerator random(7);
        for (int i = 0; i < 200; ++i) {
            const QString check = updateCheckPath(random);
            QVERIFY(check.startsWith(QStringLiteral("/updates.php?ABB=")));
            // "/updates.php?ABB=" is 17 characters long, so mid(17) leaves just the number. A
            // change of the path has to change this offset too.
            const int n = check.mid(17).toInt();
            QVERIFY(n >= 0 && n <= 546);
            const QString installer = installerDownloadPath(random);
            QVERIFY(installer.startsWith(installerServerPath() + QStringLiteral("?ABB=")));
            const int m = installer.section(QLatin1Char('='), 1).toInt();
            QVERIFY(m >= 0 && m <= 148);
        }
        // The suffix belongs to the path, ahead of the query, and the query with its number is
        // carried over unchanged.
        QCOMPARE(manifestAddressOf(QUrl(QStringLiteral("http://h:1/download/QuorvelAlert.run?ABB=5"))),
                 QUrl(QStringLiteral("http://h:1/download/QuorvelAlert.run.manifest?ABB=5")));
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("followed");

        // The host may change freely; the scheme decides. Moving up to https or staying there is
        // followed, dropping from https to http is not, and schemes other than these two are
        // refused.
        QTest::newRow("http to another host") << "http://a/x"
                                              << "http://b/y" << true;
        QTest::newRow("http to https") << "http://a/x"
                                       << "https://b/y" << true;
        QTest::newRow("https to https") << "https://a/x"
                                        << "https://b/y" << true;
        QTest::newRow("https down to http") << "https://a/x"
                                            << "http://b/y" << false;
        QTest::newRow("to a local file") << "http://a/x"
                                         << "file:///etc/passwd" << false;
        QTest::newRow("to ftp") << "http://a/x"
                                << "ftp://b/y" << false;
    }

    void redirects()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, followed);
        QCOMPARE(isFollowableRedirect(QUrl(from), QUrl(to)), followed);
    }

    void manifest_data()
    {
        QTest::addColumn<QByteArray>("text"); // what is signed
        QTest::addColumn<int>("tamper"); // 0 none, 1 byte of the text changed, 2 signature cut, 3 other key, 4 no key
        QTest::addColumn<bool>("opens");
        // The script is 17 bytes long, and 3000 copies make the 51000 that the rows below replace
        // and manifest() expects. With another length those replacements would find nothing and
        // leave a good manifest where a bad one is wanted.
        const QByteArray installer = QByteArray("#!/bin/sh\nexit 0\n").repeated(3000);
        const QByteArray good = manifestLines("1.5.0", installer);
        QTest::newRow("good") << good << 0 << true;
        QTest::newRow("a byte of the lines changed") << good << 1 << false;
        QTest::newRow("signature cut short") << good << 2 << false;
        QTest::newRow("signed with another key") << good << 3 << false;
        QTest::newRow("no key") << good << 4 << false;
        // From here on the rows have tamper 0, so the signature is valid and the refusal must come
        // from reading the lines.
        QTest::newRow("no heading") << good.mid(good.indexOf('\n') + 1) << 0 << false;
        QTest::newRow("another heading") << QByteArray(good).replace("installer 1", "installer 2") << 0 << false;
        QTest::newRow("a line more") << good + "extra\n" << 0 << false;
        // The first replacement takes the version line out, the second puts it back between size
        // and sha256: the same lines, but in an order that is not accepted.
        QTest::newRow("lines in another order")
            << QByteArray(good).replace("version 1.5.0\nsize", "size").replace("\nsha256", "\nversion 1.5.0\nsha256")
            << 0 << false;
        QTest::newRow("version with a letter") << QByteArray(good).replace("1.5.0", "1.5a") << 0 << false;
        // 5e4 is a number in floating-point notation; only plain digits count as a size.
        QTest::newRow("size of letters") << QByteArray(good).replace("size 51000", "size 5e4") << 0 << false;
        QTest::newRow("size 0") << QByteArray(good).replace("size 51000", "size 0") << 0 << false;
        QTest::newRow("negative size") << QByteArray(good).replace("size 51000", "size -1") << 0 << false;
        QTest::newRow("size beyond 64 bits")
            << QByteArray(good).replace("size 51000", "size 99999999999999999999") << 0 << false;
        // Cuts the last hex digit together with the line feed, then puts the line feed back, so
        // only the digest's length is wrong.
        QTest::newRow("digest one digit short") << good.left(good.size() - 2) + "\n" << 0 << false;
        QTest::newRow("two spaces") << QByteArray(good).replace("size ", "size  ") << 0 << false;
        QTest::newRow("nothing signed") << QByteArray() << 0 << false;
    }

    void manifest()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, tamper);
        QFETCH(bool, opens);
        const QByteArray secretKey = newSecretKey();
        QByteArray signedText = signCombined(secretKey, text);
        QByteArray publicKey = publicKeyOf(secretKey);
        switch (tamper) {
        case 1:
            // In the combined form the signature comes first and the text follows. Index 70 falls
            // into the text, while index 10 in the next case falls into the signature.
            signedText[70] = char(signedText[70] ^ 1);
            break;
        case 2:
            signedText.remove(10, 1);
            break;
        case 3:
            // A second, unrelated key pair: the signature is sound but does not belong to this
            // public key.
            publicKey = publicKeyOf(newSecretKey());
            break;
        case 4:
            publicKey.clear();
            break;
        default:
            break;
        }
        const std::optional<InstallerManifest> manifest = openSignedManifest(signedText, publicKey);
        // QCOMPARE leaves the slot on a mismatch, so the manifest is read below only when it holds
        // a value.
        QCOMPARE(manifest.has_value(), opens);
        if (opens) {
            QCOMPARE(manifest->version, QVersionNumber(1, 5, 0));
            QCOMPARE(manifest->size, qint64(51000));
            // The digest is held as 32 raw bytes, not as the 64 hex digits of the text.
            QCOMPARE(manifest->sha256.size(), 32);
        }
    }

    void manifestTooLargeToBeOne()
    {
        const QByteArray secretKey = newSecretKey();
        // The filler alone is as long as the cap, so the signed whole is longer than allowed while
        // its signature is still valid.
        const QByteArray text = manifestLines("1.5.0", "x") + QByteArray(kSignedManifestCap, '#');
        QVERIFY(!openSignedManifest(signCombined(secretKey, text), publicKeyOf(secretKey)));
    }

    void newerVersion_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer"); // than 1.4.0
        QTest::newRow("next minor") << "1.5.0" << true;
        QTest::newRow("next patch") << "1.4.1" << true;
        // Segments compare as numbers, 10 against 4. Compared as text, "1.10" would come before
        // "1.4.0".
        QTest::newRow("two-digit minor") << "1.10" << true;
        QTest::newRow("next major, short") << "2" << true;
        QTest::newRow("same") << "1.4.0" << false;
        QTest::newRow("same, shorter") << "1.4" << false;
        QTest::newRow("same, a zero more") << "1.4.0.0" << false;
        QTest::newRow("older") << "1.3.9" << false;
        QTest::newRow("much older") << "0.9" << false;
        // Text that is no plain version must count as not newer, so it cannot start an update; the
        // same holds for an empty string.
        QTest::newRow("not a version") << "1.5-beta" << false;
        QTest::newRow("empty") << "" << false;
    }

    void newerVersion()
    {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(plainVersion(offered), plainVersion(QStringLiteral("1.4.0"))), newer);
    }

    void keyFromHex()
    {
        QCOMPARE(publicKeyOf(devSecretKey()).size(), kUpdatePublicKeyBytes);
        // Anything but 64 hex digits gives an empty key, and openSignedManifest refuses an empty
        // key. Too short, empty and right length with wrong letters are each tried.
        QVERIFY(publicKeyFromHex("00").isEmpty());
        QVERIFY(publicKeyFromHex("").isEmpty());
        QVERIFY(publicKeyFromHex(QByteArray(64, 'g')).isEmpty());
        QCOMPARE(publicKeyFromHex(QByteArray(64, 'a')).size(), kUpdatePublicKeyBytes);
        // Writing a key as hex and reading it back must return the same bytes.
        QCOMPARE(publicKeyFromHex(publicKeyOf(devSecretKey()).toHex()), publicKeyOf(devSecretKey()));
        // The key the package script refuses by name.
        QCOMPARE(publicKeyOf(devSecretKey()).toHex(),
                 QByteArray("8c75b5325e469e5e63d16b62d5964b70b56475771d1edd8709e135cf58bd6967"));
    }
};

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included here, after the
// class is complete.
QUORVEL_TEST_MAIN(TestUpdateRules)
#include "tst_update_rules.moc"
