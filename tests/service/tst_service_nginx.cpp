// What service/README.md's "Several instances" sets up, run as it stands:
// Debian's nginx in front of two instances sharing their state in Redis, all
// started here on free loopback ports. A search as the program sends it is
// answered through nginx; one instance is killed; the next search is still
// answered, by the other.
#include "BrowseCredentials.h"
#include "BrowseStandIn.h"
#include "ServiceProcesses.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <unistd.h>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

const QString kClientId = QStringLiteral("Nginx-PRD-0123456789");
const QString kClientSecret = QStringLiteral("PRD-nginx-secret");

// nginx of its own: a prefix folder, no daemon, the README's upstream.
class NginxProcess
{
public:
    // nginx stays in the foreground as a direct child, so terminate() reaches its master process.
    // The members are destroyed after this body, which keeps the prefix folder in place until
    // nginx has been told to stop.
    ~NginxProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    // Launches up to five times, on a new port each time: another process may take the port
    // between freeLoopbackPort() and nginx's own bind.
    bool start(const QList<quint16>& upstreams, QString* error)
    {
        // Given folders, findExecutable searches those instead of PATH, which often lacks
        // /usr/sbin for an ordinary user.
        const QString program = QStandardPaths::findExecutable(
            QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (program.isEmpty()) {
            *error = QStringLiteral("nginx is not installed (scripts/install-deps.sh --test installs it)");
            return false;
        }
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = freeLoopbackPort();
            if (launch(program, upstreams, error))
                return true;
        }
        return false;
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QByteArray errors() const
    {
        QFile log(m_dir.filePath(QStringLiteral("error.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    // Needs m_port to be chosen already. Success means that the port accepted a connection, not
    // merely that the process started.
    bool launch(const QString& program, const QList<quint16>& upstreams, QString* error)
    {
        QString servers;
        // Ports 40001 and 40002 would give two server lines, which take the place of %3 in the
        // upstream block below.
        for (const quint16 port : upstreams)
            servers += QStringLiteral("        server 127.0.0.1:%1 max_fails=3 fail_timeout=10s;\n").arg(port);
        const QString prefix = m_dir.path();
        // Opening for writing truncates the file, so a later attempt replaces the earlier
        // configuration. The arg() call with three texts fills %1, %2 and %3 in one pass and
        // leaves %4 for the port.
        QFile conf(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // As root its workers would run as nobody, who cannot enter the
        // test's private folder.
        conf.write(QStringLiteral("%1worker_processes 1;\n"
                                  "pid %2/nginx.pid;\n"
                                  "error_log %2/error.log warn;\n"
                                  "events { worker_connections 256; }\n"
                                  "http {\n"
                                  "    access_log off;\n"
                                  "    client_body_temp_path %2/body;\n"
                                  "    proxy_temp_path %2/proxy;\n"
                                  "    fastcgi_temp_path %2/fastcgi;\n"
                                  "    uwsgi_temp_path %2/uwsgi;\n"
                                  "    scgi_temp_path %2/scgi;\n"
                                  "    upstream quorvel_service {\n"
                                  "        least_conn;\n"
                                  "%3"
                                  "        keepalive 32;\n"
                                  "    }\n"
                                  "    server {\n"
                                  "        listen 127.0.0.1:%4;\n"
                                  "        location / {\n"
                                  "            proxy_pass http://quorvel_service;\n"
                                  "            proxy_http_version 1.1;\n"
                                  "            proxy_set_header Connection \"\";\n"
                                  "            proxy_set_header Host $host;\n"
                                  "            proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;\n"
                                  "            proxy_read_timeout 30s;\n"
                                  "            proxy_next_upstream error timeout http_502 http_503;\n"
                                  "        }\n"
                                  "    }\n"
                                  "}\n")
                       .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString(), prefix, servers)
                       .arg(m_port)
                       .toUtf8());
        // Closing flushes the buffered text, which must be on disk before nginx reads it.
        conf.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Without "daemon off;" nginx would fork into the background and the started process would
        // exit, leaving QProcess nothing to watch or terminate.
        m_process.start(program, {QStringLiteral("-p"), prefix, QStringLiteral("-c"), conf.fileName(),
                                  QStringLiteral("-g"), QStringLiteral("daemon off;")});
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        // Listening once a connection is taken.
        QDeadlineTimer deadline(10000);
        // Watching the state ends the wait early when nginx exits at once, for example because its
        // port is taken.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200))
                return true;
            // Processing events here also lets QProcess notice that its child has exited.
            QTest::qWait(50);
        }
        *error = QStringLiteral("nginx did not start: ") + QString::fromLocal8Bit(m_process.readAll() + errors());
        // The child must be gone before the next attempt, because QProcess refuses to start while
        // it is still running.
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }

    // Declared before the process, so it is destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace

class NginxTest : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager m_client;

    // The status stays 0 when no HTTP response came, since the missing attribute converts to 0.
    struct Answer
    {
        int status = 0;
        QByteArray body;
    };

    // Sends a GET and runs the event loop until it has finished. The 40 s allowed here exceed the
    // 30 s nginx waits for a read from an instance.
    Answer get(const QString& url)
    {
        // Strict parsing rejects a badly encoded query instead of quietly repairing it, so the
        // request carries the encoding searchPath() made.
        QNetworkReply* reply = m_client.get(QNetworkRequest(QUrl(url, QUrl::StrictMode)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished() && !done.wait(40000))
            qWarning("no answer in time");
        // Deletion waits for the event loop, so the reply can still be read in the return
        // statement.
        reply->deleteLater();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    static QString searchPath(const QString& keywords)
    {
        return QStringLiteral("/ebayAPI/tallyhawk/tallyhawk.php?")
               + QString::fromLatin1(encodeKeys(signedKeys(keywords)));
    }

private slots:
    // Requests go to loopback, so a proxy configured for the machine must not take them.
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void twoInstancesBehindNginxSurviveTheLossOfOne()
    {
        QTemporaryDir dir;
        RedisServerProcess redis;
        QString error;
        QVERIFY2(redis.start(&error), qPrintable(error));
        BrowseStandIn standIn;
        standIn.expectedBasic = "Basic " + (kClientId + QLatin1Char(':') + kClientSecret).toUtf8().toBase64();
        QVERIFY(standIn.start() > 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kClientIdVariable, kClientId);
        environment.insert(kClientSecretVariable, kClientSecret);
        std::vector<std::unique_ptr<ServiceProcess>> instances;
        for (int i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<ServiceProcess>());
            // Each instance has a cache and a state folder of its own (cache0 and state0, then
            // cache1 and state1), so an answer can pass between them only through Redis.
            const QStringList arguments{
                QStringLiteral("--marketplace"),  QStringLiteral("browse"),
                QStringLiteral("--browse-api"),   standIn.base(),
                QStringLiteral("--browse-auth"),  standIn.base(),
                QStringLiteral("--browse-cache"), dir.filePath(QStringLiteral("cache%1").arg(i)),
                QStringLiteral("--state-folder"), dir.filePath(QStringLiteral("state%1").arg(i)),
                QStringLiteral("--shared-state"), redis.address()};
            QVERIFY2(instances.back()->start(arguments, environment, &error), qPrintable(error));
        }
        NginxProcess nginx;
        QVERIFY2(nginx.start({instances[0]->port(), instances[1]->port()}, &error), qPrintable(error));

        // Four different keywords, so that no search repeats an earlier one.
        for (int i = 0; i < 4; ++i) {
            const Answer answer = get(nginx.base() + searchPath(QStringLiteral("radio %1").arg(i)));
            QCOMPARE(answer.status, 200);
            QVERIFY2(answer.body.contains("<Ack>Success</Ack>"), answer.body.constData());
        }
        // Both took a share of the searches, through one shared state.
        for (const auto& instance : instances)
            QVERIFY2(instance->output().contains("tallyhawk.php"), instance->output().constData());
        QCOMPARE(get(nginx.base() + QStringLiteral("/healthz")).status, 200);

        instances[0]->kill();
        // These keywords are new, so no kept answer can stand in for the surviving instance. When
        // nginx picks the dead one, the connection error makes proxy_next_upstream pass the
        // request on to the other.
        for (int i = 0; i < 4; ++i) {
            const Answer answer = get(nginx.base() + searchPath(QStringLiteral("radio after %1").arg(i)));
            QCOMPARE(answer.status, 200);
            QVERIFY2(answer.body.contains("<Ack>Success</Ack>"), answer.body.constData());
        }
        // A search the killed instance answered before is the other's now,
        // from the shared answer: no second marketplace call for it.
        const qsizetype calls = standIn.searches().size();
        QVERIFY(get(nginx.base() + searchPath(QStringLiteral("radio 0"))).body.contains("<Ack>Success</Ack>"));
        QCOMPARE(standIn.searches().size(), calls);
    }
};

QUORVEL_TEST_MAIN(NginxTest)
#include "tst_service_nginx.moc"
