// The whole chain against the real service program: the silent check asks,
// "Yes" downloads with progress, verifies and starts the installer; a
// tampered installer, an older signed version, a missing manifest and a
// wrong key fail closed.
#include "ModalAnswer.h"
#include "ServiceProcess.h"
#include "TempHome.h"
#include "TestInstaller.h"
#include "base/ProgramWide.h"
#include "net/ProxySettings.h"
#include "updates/InstallerHandOver.h"
#include "updates/UpdateRules.h"
#include "updates/UpdatesDialog.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// An HTTP proxy that relays each request to the service and flips one byte
// in the body of the installer on its way back, as an attacker on the path
// would.
class TamperingProxy : public QObject
{
public:
    // Port 0 lets the system pick a free port, which port() reads back. Each accepted connection
    // gets its own relay for one request and one answer.
    TamperingProxy()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                relay(client);
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int tampered = 0;

private:
    // Collects the request head, connects to the target named in it, collects the whole answer and
    // sends it back in one piece. Holding the answer back is what allows the byte to be chosen by
    // counting from the end.
    void relay(QTcpSocket* client)
    {
        client->setParent(this);
        // The handlers run after relay() has returned and data may come in several pieces, so the
        // buffers are shared pointers held by the lambdas.
        auto head = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, client, [this, client, head] {
            // Bytes after a complete head are ignored; otherwise a further readyRead would open a
            // second upstream connection.
            if (head->contains("\r\n\r\n"))
                return;
            *head += client->readAll();
            if (!head->contains("\r\n\r\n"))
                return;
            // In a request to a proxy the second word of the request line is the full URL, which
            // gives both the host to connect to and the path.
            const QUrl target(QString::fromLatin1(head->split(' ').value(1)));
            // The manifest's path ends in .manifest, so it does not match here and passes through
            // unchanged.
            const bool installer = target.path().endsWith(installerServerPath());
            auto* upstream = new QTcpSocket(client);
            auto answer = std::make_shared<QByteArray>();
            connect(upstream, &QTcpSocket::connected, upstream, [upstream, target] {
                upstream->write("GET " + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
                                + " HTTP/1.1\r\nHost: " + target.authority().toLatin1() + "\r\n\r\n");
            });
            // The answer is complete once its announced body has arrived.
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, answer, installer] {
                *answer += upstream->readAll();
                const qsizetype headEnd = answer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                const QByteArray answerHead = answer->left(headEnd).toLower();
                // The head was lower-cased so that the field is found however it is written, and
                // 15 is the length of the field name with its colon. Without the field the length
                // counts as 0 and the answer is complete as soon as its head is.
                const qsizetype field = answerHead.indexOf("content-length:");
                const qsizetype length = field < 0
                                             ? 0
                                             : answerHead.mid(field + 15, answerHead.indexOf('\r', field) - field - 15)
                                                   .trimmed()
                                                   .toLongLong();
                // The 4 stands for the CR LF CR LF after the head: with headEnd at 120 and a body
                // of 1500000 bytes, the answer is complete at 1500124 bytes.
                if (answer->size() < headEnd + 4 + length)
                    return;
                // Fifty bytes from the end lies in the script's padding, where 'x' (0x78) becomes
                // 'y' (0x79). The size and the commands stay as they were, so only a check of the
                // content can notice.
                if (installer && length > 100) {
                    (*answer)[answer->size() - 50] = char((*answer)[answer->size() - 50] ^ 1);
                    ++tampered;
                }
                client->write(*answer);
                // disconnectFromHost() still sends what is queued before closing. The upstream
                // side has nothing left to deliver and can be dropped at once.
                client->disconnectFromHost();
                upstream->abort();
            });
            upstream->connectToHost(target.host(), quint16(target.port()));
        });
    }

    QTcpServer m_server;
};

} // namespace

// Drives the dialog against the service running as its own process. The two meet through
// programWide: the data folder must be set before a dialog is built, because building one creates
// the _tmp folder inside it, and the host before a check runs.
class TestUpdateChain : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void silentCheckYesDownloadsVerifiesAndStarts();
    void failsClosed_data();
    void failsClosed();

private:
    // The script writes this file when it runs, so its existence is the proof that the installer
    // was started.
    QString recordPath() const { return m_dir->filePath(QStringLiteral("ran")); }
    QString installerSource() const { return m_dir->filePath(QStringLiteral("installer.run")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Sets the padding of the script and is expected again in the dialog's size label, so the two
    // cannot drift apart.
    qsizetype m_installerSize = 1500000;
};

void TestUpdateChain::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile::remove(recordPath());
    QFile installer(installerSource());
    QVERIFY(installer.open(QIODevice::WriteOnly));
    installer.write(installerScript(recordPath(), m_installerSize));
    installer.close();
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
    // Paths are made by appending names to this string, hence the closing slash.
    programWide.dataFolder = m_dir->filePath(QStringLiteral("data")) + QLatin1Char('/');
}

void TestUpdateChain::cleanup()
{
    // The proxy setting outlives a test, so it is cleared here even after a failed one; the next
    // test would otherwise go through a proxy that no longer exists.
    setCurrentProxy({});
}

void TestUpdateChain::silentCheckYesDownloadsVerifiesAndStarts()
{
    ServiceProcess service({QStringLiteral("--version"), QStringLiteral("1.5.0"), QStringLiteral("--installer"),
                            installerSource(), QStringLiteral("--signing-key"), devSigningKeyPath()});
    QVERIFY2(service.waitUntilListening(), qPrintable(service.why()));
    programWide.editionHost = service.host();

    // The silent check's timer starts with the dialog but cannot fire before the event loop runs
    // in qWaitFor. Key, spy and prepared answer are therefore in place when the question appears.
    UpdatesDialog dialog;
    dialog.setUpdateKey(publicKeyOf(devSecretKey()));
    QSignalSpy ending(&dialog, &UpdatesDialog::programEndRequested);
    ModalAnswer answer(QMessageBox::Yes);
    QVERIFY(QTest::qWaitFor([&] { return answer.answered; }, 15000));
    QCOMPARE(answer.text, QStringLiteral("A new version is available\nDo you want to download?"));
    QCOMPARE(answer.details, QStringLiteral("Version 1.5.0"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.descriptionLines(), (QStringList{QStringLiteral("New version found: 1.5.0"),
                                                     QStringLiteral("Bug fixes and small improvements.")}));

    QVERIFY(ending.wait(30000));
    QCOMPARE(dialog.findChild<QStatusBar*>()->currentMessage(), QStringLiteral("Download complete, installing..."));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lbSize"))->text(), sizeLabelText(m_installerSize, QLocale()));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lbPercent"))->text(), QStringLiteral("100%"));
    // The installer runs in a process of its own and may write after the dialog has asked for the
    // program's end, so the file is waited for.
    QVERIFY2(waitForFile(recordPath()), "the installer did not run");
    QVERIFY(QFile::exists(updateMarkerPath(programWide.dataFolder)));
    QCOMPARE(service.requestsTo(QStringLiteral("/download/QuorvelAlert.run.manifest?ABB=")).size(), 1);
    // With ?ABB= kept in the target, the manifest request cannot be counted here although its path
    // begins the same way.
    QCOMPARE(service.requestsTo(QStringLiteral("/download/QuorvelAlert.run?ABB=")).size(), 1);
}

void TestUpdateChain::failsClosed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("installerRequests"); // none when the manifest already fails
    QTest::newRow("installer tampered on the way") << "tampered" << QString(kStatusUnverified) << 1;
    // The check still offers 1.3.0 as a new version; it is the download that refuses it, on the
    // manifest alone and before the installer is requested.
    QTest::newRow("an older version, signed") << "older" << QString(kStatusUnverified) << 0;
    QTest::newRow("no signed manifest") << "missing" << QString(kStatusDownloadFailed) << 0;
    QTest::newRow("signed with another key") << "wrong key" << QString(kStatusUnverified) << 0;
}

void TestUpdateChain::failsClosed()
{
    QFETCH(QString, how);
    QFETCH(QString, status);
    QFETCH(int, installerRequests);
    const QString version = how == QStringLiteral("older") ? QStringLiteral("1.3.0") : QStringLiteral("1.5.0");
    QStringList arguments{QStringLiteral("--version"), version, QStringLiteral("--installer"), installerSource()};
    // The service signs with a key that does not belong to the public key given to the dialog.
    // Without a signing key, as in the "missing" row, it has no signed manifest to offer.
    if (how == QStringLiteral("wrong key")) {
        const QString otherKey = m_dir->filePath(QStringLiteral("other.key"));
        QFile key(otherKey);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(newSecretKey().toHex());
        key.close();
        arguments << QStringLiteral("--signing-key") << otherKey;
    } else if (how != QStringLiteral("missing")) {
        arguments << QStringLiteral("--signing-key") << devSigningKeyPath();
    }
    ServiceProcess service(arguments);
    QVERIFY2(service.waitUntilListening(), qPrintable(service.why()));
    programWide.editionHost = service.host();
    // Declared before the dialog so that it outlives a transfer running through it. Only the
    // tampered row sends traffic this way.
    TamperingProxy proxy;
    if (how == QStringLiteral("tampered"))
        setCurrentProxy({true, QStringLiteral("127.0.0.1"), QString::number(proxy.port())});

    UpdatesDialog dialog;
    // The silent check could otherwise fire during the waits below, ask its question and disturb
    // the flow that the clicks follow.
    dialog.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    dialog.setUpdateKey(publicKeyOf(devSecretKey()));
    QSignalSpy ending(&dialog, &UpdatesDialog::programEndRequested);
    dialog.showFromMenu();
    // The check finishes inside the click, so the Download button is already enabled when the next
    // line presses it.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("agbCheckNow")), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("agbDownload")), Qt::LeftButton);
    QVERIFY(dialog.currentDownload());
    // The dialog drops its current download when that has ended, with success or without, so this
    // wait fits all rows.
    QVERIFY(QTest::qWaitFor([&] { return !dialog.currentDownload(); }, 30000));

    QCOMPARE(dialog.descriptionLines().value(0), QStringLiteral("New version found: ") + version);
    QCOMPARE(dialog.findChild<QStatusBar*>()->currentMessage(), status);
    QCOMPARE(service.requestsTo(QStringLiteral("/download/QuorvelAlert.run.manifest?ABB=")).size(), 1);
    QCOMPARE(service.requestsTo(QStringLiteral("/download/QuorvelAlert.run?ABB=")).size(), installerRequests);
    // Shows that a byte really was flipped, so that the unverified status has the cause this row
    // is about.
    if (how == QStringLiteral("tampered"))
        QCOMPARE(proxy.tampered, 1);
    QVERIFY(!QFile::exists(programWide.dataFolder + QStringLiteral("_tmp/") + installerFileName()));
    QVERIFY(!QFile::exists(updateMarkerPath(programWide.dataFolder)));
    // An installer started by mistake would run in its own process; the pause gives it time to
    // leave its file before the check.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(recordPath()));
    QCOMPARE(ending.count(), 0);
}

QUORVEL_TEST_GUI_MAIN(TestUpdateChain)
#include "tst_update_chain.moc"
