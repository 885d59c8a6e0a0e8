/*
 * Runs one installer download from the empty file to the hand-over, on a worker thread that
 * reports to the UI through m_channel. run leads to fetchVerifyAndStart, which first obtains a
 * verified manifest and then uses its size and hash to judge the installer's bytes. Each step
 * returns an Outcome, and runDownload alone turns that into clean-up, a status text and the
 * closing report. The order matters: the manifest must be accepted before the installer is
 * requested, and the file must be closed before it is handed over.
 */
#include "updates/UpdateDownload.h"

#include "base/LogScope.h"
#include "base/Logging.h"
#include "checking/Fetch.h"
#include "updates/DownloadReporter.h"
#include "updates/InstallerHandOver.h"
#include "updates/UpdateRules.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QUrl>

namespace quorvel {

// The object has no parent; deleteLater is connected before start so that even a thread that ends
// at once is cleaned up. A caller may keep the pointer only until finishDownload has been
// reported.
UpdateDownload* UpdateDownload::launch(const QString& url, const QString& fileName, const DownloadSettings& settings,
                                       DownloadReporter& reporter, QObject* uiContext)
{
    auto* download = new UpdateDownload(url, fileName, settings, reporter, uiContext);
    connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start();
    return download;
}

// A file that cannot be opened is only logged here, since a constructor has no result.
// fetchVerifyAndStart finds it closed and fails before any request is made.
UpdateDownload::UpdateDownload(const QString& url, const QString& fileName, const DownloadSettings& settings,
                               DownloadReporter& reporter, QObject* uiContext)
    : m_url(url)
    , m_fileName(fileName)
    , m_settings(settings)
    , m_reporter(reporter)
    , m_channel(uiContext)
    , m_file(std::make_unique<QFile>(fileName))
{
    // Nobody else may read the installer before it is verified.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        logError(lcUpdates,
                 QStringLiteral("Cannot create the installer file %1: %2").arg(fileName, m_file->errorString()));
}

UpdateDownload::~UpdateDownload() = default;

void UpdateDownload::run()
{
    QUORVEL_LOG_SCOPE(lcUpdates);
    runDownload();
}

void UpdateDownload::runDownload()
{
    Outcome outcome = Outcome::Failed;
    {
        // The client belongs to the thread that creates it, so it lives on this thread's stack.
        // The inner block destroys it before the final reports are made.
        QNetworkAccessManager client;
        outcome = fetchVerifyAndStart(client);
    }
    if (outcome != Outcome::Started) {
        // The early refusals leave the file open, and Windows does not delete an open file.
        // Closing it again after downloadInstaller has done so does no harm.
        m_file->close();
        if (QFile::exists(m_fileName) && !QFile::remove(m_fileName))
            logError(lcUpdates, QStringLiteral("Cannot delete the failed download ") + m_fileName);
        const QString status = outcome == Outcome::NoKey        ? kStatusNoUpdateKey
                               : outcome == Outcome::Unverified ? kStatusUnverified
                                                                : kStatusDownloadFailed;
        // The status is captured by reference, so this relies on call not returning before the
        // report has run.
        m_channel.call([this, &status] { m_reporter.showDownloadFailed(status); });
    }
    const bool started = outcome == Outcome::Started;
    // Made for every outcome and always last: the dialog forgets this object here, and on success
    // asks for the program to end.
    m_channel.call([this, started] { m_reporter.finishDownload(started); });
}

UpdateDownload::Outcome UpdateDownload::fetchVerifyAndStart(QNetworkAccessManager& client)
{
    // Tested before anything touches the network, so a build without a key sends no request at
    // all.
    if (m_settings.publicKey.size() != kUpdatePublicKeyBytes) {
        logError(lcUpdates, QStringLiteral("No key to verify updates with: the download is refused"));
        return Outcome::NoKey;
    }
    if (!m_file->isOpen() || !applyProxy(client))
        return Outcome::Failed;
    Outcome failure = Outcome::Failed;
    const std::optional<InstallerManifest> manifest = fetchManifest(client, &failure);
    if (!manifest)
        return failure;
    // Started from downloadInstaller means only that the file is complete and matches; the
    // installer is launched further down.
    const Outcome downloaded = downloadInstaller(client, *manifest);
    if (downloaded != Outcome::Started)
        return downloaded;
    // A stop may arrive after the last byte, when no request is left to break off, so the flag is
    // read once more before the hand-over. Failed then makes runDownload delete the complete file.
    if (m_channel.stopRequested() || !handOverToInstaller(m_fileName, m_settings.dataFolder))
        return Outcome::Failed;
    return Outcome::Started;
}

// Whenever this returns nothing, failure holds the reason: Failed if the manifest could not be
// fetched, Unverified if it arrived but was refused.
std::optional<InstallerManifest> UpdateDownload::fetchManifest(QNetworkAccessManager& client, Outcome* failure)
{
    QByteArray signedManifest;
    GetSink sink;
    sink.take = [&signedManifest](const QByteArray& piece) {
        signedManifest += piece;
        return true;
    };
    if (!boundedGet(client, manifestAddressOf(QUrl(m_url)), limits(kSignedManifestCap), sink).succeeded()) {
        logError(lcUpdates, QStringLiteral("No manifest for the installer"));
        *failure = Outcome::Failed;
        return std::nullopt;
    }
    *failure = Outcome::Unverified;
    // Version and size are read only from the opened manifest, after the signature has been
    // checked.
    std::optional<InstallerManifest> manifest = openSignedManifest(signedManifest, m_settings.publicKey);
    if (!manifest) {
        logError(lcUpdates, QStringLiteral("The installer's manifest does not verify"));
        return std::nullopt;
    }
    const QVersionNumber running = plainVersion(kProgramVersion);
    if (!isNewerVersion(manifest->version, running)) {
        logError(lcUpdates, QStringLiteral("Version %1 offered is not newer than %2: refused")
                                .arg(manifest->version.toString(), running.toString()));
        return std::nullopt;
    }
    // Checked before the installer is requested, so an oversized one costs no transfer.
    if (manifest->size > m_settings.maxInstallerBytes) {
        logError(lcUpdates, QStringLiteral("Installer of %1 bytes is larger than allowed").arg(manifest->size));
        return std::nullopt;
    }
    return manifest;
}

// Writes and hashes the installer piece by piece, so it is never held in memory whole. written
// stays at or below the manifest's size, which keeps the remaining room from going negative.
UpdateDownload::Outcome UpdateDownload::downloadInstaller(QNetworkAccessManager& client,
                                                          const InstallerManifest& manifest)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 written = 0;
    bool overlong = false;
    GetSink sink;
    sink.take = [&](const QByteArray& piece) {
        // Not one byte past what the manifest names is kept.
        if (piece.size() > manifest.size - written) {
            // The flag tells this refusal from a failed write, which also returns false. With 1000
            // bytes of room left, a piece of 1400 is refused whole, not cut to fit.
            overlong = true;
            return false;
        }
        hash.addData(piece);
        written += piece.size();
        return m_file->write(piece) == piece.size();
    };
    sink.begin = [this](qint64 total) { workBegin(total); };
    sink.progress = [this](qint64 received) { work(received); };
    const bool received = boundedGet(client, QUrl(m_url), limits(m_settings.maxInstallerBytes), sink).succeeded();
    // QFile buffers its writes, so a full disk may show only now. close returns nothing, hence the
    // separate flush whose result is kept.
    const bool flushed = m_file->flush();
    m_file->close();
    // Size and hash count only for a finished transfer; a broken one is a failed download, not a
    // mismatch. overlong is tested by itself because that transfer was cut short on purpose.
    if (overlong || (received && (written != manifest.size || hash.result() != manifest.sha256))) {
        logError(lcUpdates, QStringLiteral("The installer does not match its manifest; it is not started"));
        return Outcome::Unverified;
    }
    if (!received || !flushed) {
        logError(lcUpdates, QStringLiteral("The installer could not be downloaded: ") + m_fileName);
        return Outcome::Failed;
    }
    return Outcome::Started;
}

// Shared by both requests; only the body cap differs. The stop flag goes into each, so a stop can
// break off the manifest as well as the installer.
GetLimits UpdateDownload::limits(qint64 bodyCap) const
{
    GetLimits limits;
    limits.bodyCap = bodyCap;
    limits.silence = m_settings.readTimeout;
    limits.grace = m_settings.grace;
    limits.minBytesPerSecond = m_settings.minBytesPerSecond;
    limits.cancel = m_channel.stopFlag();
    return limits;
}

void UpdateDownload::workBegin(qint64 total)
{
    m_workMax = total;
    m_percent = QStringLiteral("0");
    updateDisplay();
}

void UpdateDownload::work(qint64 transferred)
{
    // The previous percent is passed in because it must stand when no total is known: the label
    // then keeps the "0" set by workBegin.
    m_percent = percentAfterProgress(transferred, m_workMax, m_percent);
    updateDisplay();
}

void UpdateDownload::updateDisplay()
{
    const QString size = sizeLabelText(m_workMax, QLocale());
    const QString percent = m_percent + QStringLiteral("%");
    // Chunks arrive far more often than the texts change.
    if (size == m_shownSize && percent == m_shownPercent)
        return;
    m_shownSize = size;
    m_shownPercent = percent;
    m_channel.call([&] { m_reporter.showDownloadProgress(size, percent); });
}

} // namespace quorvel
