#include "updates/UpdateDownload.h"

#include "base/Logging.h"
#include "checking/Fetch.h"
#include "updates/InstallerHandOver.h"
#include "updates/InstallerSignature.h"
#include "updates/UpdateRules.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace quorvel {

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)");
const QByteArray kAccept = QByteArrayLiteral("text/html, */*");
constexpr int kMaxRedirects = 10;
constexpr int kAbortPollMs = 50;
// A signature file is 64 bytes; anything much larger is not one.
constexpr qint64 kSignatureCap = 1024;

} // namespace

UpdateDownload* UpdateDownload::Launch(const QString& url, const QString& fileName,
                                         const DownloadSettings& settings, DownloadReporter& reporter,
                                         QObject* uiContext)
{
    auto* download = new UpdateDownload(url, fileName, settings, reporter, uiContext);
    connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start();
    return download;
}

UpdateDownload::UpdateDownload(const QString& url, const QString& fileName, const DownloadSettings& settings,
                                 DownloadReporter& reporter, QObject* uiContext)
    : m_url(url)
    , m_fileName(fileName)
    , m_settings(settings)
    , m_reporter(reporter)
    , m_uiContext(uiContext)
    , m_file(std::make_unique<QFile>(fileName))
{
    // Nobody else may read the installer before it is verified.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        LogError(lcUpdates, QStringLiteral("Cannot create the installer file %1: %2").arg(fileName, m_file->errorString()));
}

UpdateDownload::~UpdateDownload() = default;

void UpdateDownload::Abort()
{
    m_aborted = true;
}

void UpdateDownload::Detach()
{
    std::lock_guard lock(m_gate);
    m_detached = true;
}

int UpdateDownload::callsInFlight() const
{
    std::lock_guard lock(m_gate);
    return m_callsInFlight;
}

void UpdateDownload::run()
{
    QUORVEL_LOG_SCOPE(lcUpdates);
    runDownload();
}

void UpdateDownload::runDownload()
{
    bool succeeded = false;
    {
        QNetworkAccessManager client;
        succeeded = m_file->isOpen() && downloadInstaller(client)
                    && verifySignature(client) && !m_aborted
                    && HandOverToInstaller(m_fileName, m_settings.dataFolder);
    }
    if (!succeeded) {
        m_file->close();
        if (QFile::exists(m_fileName) && !QFile::remove(m_fileName))
            LogError(lcUpdates, QStringLiteral("Cannot delete the failed download ") + m_fileName);
        report([this] { m_reporter.ShowDownloadFailed(); });
    }
    report([this, succeeded] { m_reporter.FinishDownload(this, succeeded); });
}

bool UpdateDownload::downloadInstaller(QNetworkAccessManager& client)
{
    Transfer transfer;
    transfer.cap = m_settings.maxInstallerBytes;
    transfer.take = [this](const QByteArray& chunk) { return m_file->write(chunk) == chunk.size(); };
    transfer.begin = [this](qint64 total) { workBegin(total); };
    transfer.progress = [this](qint64 transferred) { work(transferred); };
    const bool received = get(client, QUrl(m_url), transfer);
    const bool written = m_file->flush() && m_file->size() > 0;
    m_file->close();
    if (received && !written)
        LogError(lcUpdates, QStringLiteral("The installer could not be written: ") + m_fileName);
    return received && written;
}

bool UpdateDownload::verifySignature(QNetworkAccessManager& client)
{
    QByteArray signature;
    Transfer transfer;
    transfer.cap = kSignatureCap;
    transfer.take = [&signature](const QByteArray& chunk) {
        signature += chunk;
        return true;
    };
    const bool fetched = get(client, SignatureAddressOf(QUrl(m_url)), transfer);
    if (!fetched) {
        LogError(lcUpdates, QStringLiteral("No signature for the installer"));
        return false;
    }
    if (!VerifyFileSignature(m_fileName, signature, m_settings.publicKey)) {
        LogError(lcUpdates, QStringLiteral("The installer's signature does not verify; it is not started"));
        return false;
    }
    return true;
}

bool UpdateDownload::get(QNetworkAccessManager& client, const QUrl& address, const Transfer& transfer)
{
    const qint64 cap = transfer.cap;
    if (m_aborted || !ApplyProxy(client))
        return false;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader(QByteArrayLiteral("Accept"), kAccept);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(int(m_settings.readTimeout.count()));

    const std::unique_ptr<QNetworkReply> reply(client.get(request));
    QEventLoop loop;
    bool broken = false;
    bool begun = false;
    qint64 received = 0;
    const auto breakOff = [&](const QString& why) {
        if (broken)
            return;
        broken = true;
        LogError(lcUpdates, why + QStringLiteral(": ") + address.toString());
        reply->abort();
    };
    const auto takeBody = [&] {
        if (broken || !reply->isOpen() || !IsSuccessStatus(*reply)) {
            if (reply->isOpen())
                reply->readAll();  // a failure page is never stored
            return;
        }
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > cap)
            breakOff(QStringLiteral("Answer larger than %1 bytes").arg(cap));
        else if (!chunk.isEmpty() && !transfer.take(chunk))
            breakOff(QStringLiteral("Answer could not be stored"));
    };
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (IsFollowableRedirect(reply->url(), target))
            emit reply->redirectAllowed();
        else
            breakOff(QStringLiteral("Redirect refused to ") + target.toString());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, takeBody);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64) {
        if (broken || !IsSuccessStatus(*reply))
            return;
        if (!begun) {
            begun = true;
            // Only what the server announced counts; the reply's own total
            // turns into the bytes received once an unannounced body ends.
            const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (total > cap)
                return breakOff(QStringLiteral("Announced answer larger than %1 bytes").arg(cap));
            if (transfer.begin)
                transfer.begin(total > 0 ? total : 0);
        }
        if (transfer.progress)
            transfer.progress(done);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer abortPoll;
    QObject::connect(&abortPoll, &QTimer::timeout, &loop, [&] {
        if (m_aborted)
            breakOff(QStringLiteral("Download aborted"));
    });
    abortPoll.start(kAbortPollMs);
    if (!reply->isFinished())
        loop.exec();
    takeBody();

    if (broken)
        return false;
    if (reply->error() != QNetworkReply::NoError || !IsSuccessStatus(*reply)) {
        LogError(lcUpdates, QStringLiteral("Request failed (%1): %2").arg(reply->errorString(), address.toString()));
        return false;
    }
    return true;
}

void UpdateDownload::workBegin(qint64 total)
{
    m_workMax = total;
    m_percent = QStringLiteral("0");
    updateDisplay();
}

void UpdateDownload::work(qint64 transferred)
{
    m_percent = PercentAfterProgress(transferred, m_workMax, m_percent);
    updateDisplay();
}

void UpdateDownload::updateDisplay()
{
    const QString size = SizeLabelText(m_workMax, QLocale());
    const QString percent = m_percent + QStringLiteral("%");
    // Chunks arrive far more often than the texts change.
    if (size == m_shownSize && percent == m_shownPercent)
        return;
    m_shownSize = size;
    m_shownPercent = percent;
    report([&] { m_reporter.ShowDownloadProgress(size, percent); });
}

void UpdateDownload::report(const std::function<void()>& call)
{
    {
        std::lock_guard lock(m_gate);
        if (m_detached)
            return;
        ++m_callsInFlight;
    }
    Q_ASSERT_X(QThread::currentThread() != m_uiContext->thread(), "UpdateDownload",
               "reports are made from the worker thread only");
    QMetaObject::invokeMethod(
        m_uiContext,
        [this, &call] {
            bool detached = false;
            {
                std::lock_guard lock(m_gate);
                detached = m_detached;
            }
            if (!detached)
                call();
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard lock(m_gate);
    --m_callsInFlight;
}

} // namespace quorvel
