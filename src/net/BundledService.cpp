/*
 * Tries a TCP connection to the service host and starts the service as a child process when the
 * attempt shows that nobody is there. The probe's signals end in one lambda, which either emits
 * settled(false) or calls start; from there the process's own signals, or a missing program, bring
 * settled. Callers therefore wait for the signal, with an event loop running. The destructor stops
 * a child that is still up.
 */
#include "net/BundledService.h"

#include "base/Logging.h"
#include "platform/ChildProcess.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>

namespace quorvel {

namespace {

// Applies to each of the two waits in stop, so stopping can block the caller for about six
// seconds.
constexpr int kStopBoundMs = 3000;

QUrl hostUrl(const QString& host)
{
    // The host has no scheme, and QUrl needs one to tell address from port. Strict mode makes a
    // malformed host an invalid URL instead of mending it.
    return QUrl(QStringLiteral("http://") + host.trimmed(), QUrl::StrictMode);
}

bool namesThisMachine(const QString& address)
{
    // QHostAddress reads numeric addresses only; any other name gives a null address, which is no
    // loopback. No name is looked up here.
    return address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(address).isLoopback();
}

// The address the service listens on: it takes numbers only.
QString listenAddress(const QString& address)
{
    return QHostAddress(address).isNull() ? QStringLiteral("127.0.0.1") : address;
}

bool liveMarketplaceKeysGiven()
{
    return !qEnvironmentVariableIsEmpty("QUORVEL_BROWSE_CLIENT_ID")
           && !qEnvironmentVariableIsEmpty("QUORVEL_BROWSE_CLIENT_SECRET");
}

} // namespace

bool isBundledServiceHost(const QString& serviceHost, const QString& builtInHost)
{
    if (serviceHost.trimmed().compare(builtInHost.trimmed(), Qt::CaseInsensitive) != 0)
        return false;
    const QUrl url = hostUrl(serviceHost);
    return url.isValid() && namesThisMachine(url.host());
}

BundledService::BundledService(const QString& host, const QString& program, const QString& logFile, QObject* parent)
    : QObject(parent), m_program(program), m_logFile(logFile)
{
    const QUrl url = hostUrl(host);
    m_address = url.host();
    m_port = quint16(url.port(80));
}

BundledService::~BundledService()
{
    // QProcess kills a running child in its own destructor; stopping it first gives the service a
    // chance to end by itself.
    stop();
}

QString BundledService::programBesideThisOne()
{
    return QStandardPaths::findExecutable(QStringLiteral("quorvel-service"), {programFolder()});
}

bool BundledService::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

void BundledService::startIfNothingAnswers()
{
    // A call during a probe or while the service runs is dropped and brings no settled of its own.
    if (m_probe || running())
        return;
    m_probe = new QTcpSocket(this);
    const auto done = [this](bool answered) {
        if (!m_probe)
            return;
        // This runs inside one of the socket's own signals, so the socket may only be deleted once
        // control is back in the event loop.
        m_probe->deleteLater();
        m_probe = nullptr;
        if (answered)
            emit settled(false);
        else
            start();
    };
    connect(m_probe, &QTcpSocket::connected, this, [done] { done(true); });
    connect(m_probe, &QTcpSocket::errorOccurred, this, [this, done](QAbstractSocket::SocketError error) {
        logValue(lcNet, QStringLiteral("service probe"), m_probe->errorString());
        // Only a refusal or an unknown host says that nobody is there; a
        // service slow to accept is still a service.
        done(error != QAbstractSocket::ConnectionRefusedError && error != QAbstractSocket::HostNotFoundError);
    });
    m_probe->connectToHost(m_address, m_port);
}

void BundledService::start()
{
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable()) {
        logError(lcNet, QStringLiteral("No service program to start: ") + m_program);
        emit settled(false);
        return;
    }
    QStringList arguments{QStringLiteral("--listen"), listenAddress(m_address), QStringLiteral("--port"),
                          QString::number(m_port)};
    if (liveMarketplaceKeysGiven())
        arguments << QStringLiteral("--marketplace") << QStringLiteral("browse");
    // QProcess applies the channel settings at launch, so they come before start. Merged, the
    // error output lands in the log file too.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_logFile, QIODevice::Truncate);
    endWithThisProgram(m_process);
    connect(
        &m_process, &QProcess::started, this,
        [this] {
            logMessage(lcNet, QStringLiteral("Service started: ") + m_program);
            emit settled(true);
        },
        Qt::SingleShotConnection);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        logError(lcNet, QStringLiteral("Service: ") + m_process.errorString());
        // A service that fails after its launch has already been reported by settled(true), so its
        // later errors are only logged.
        if (error == QProcess::FailedToStart)
            emit settled(false);
    });
    m_process.start(m_program, arguments);
}

void BundledService::stop()
{
    if (!running())
        return;
    // Asks first and kills only when the service has not ended in time; the second wait lets the
    // killed process be collected.
    m_process.terminate();
    if (!m_process.waitForFinished(kStopBoundMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopBoundMs);
    }
}

} // namespace quorvel
