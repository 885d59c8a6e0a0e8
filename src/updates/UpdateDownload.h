#pragma once

#include "updates/BoundedGet.h"
#include "updates/InstallerManifest.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class QUrl;

namespace quorvel {

class UpdateDownload;

// What the download tells its dialog. Each call is made on the thread of the
// download's UI context while the worker waits; finishDownload is the last,
// exactly once, unless the dialog detached itself first.
class DownloadReporter
{
public:
    virtual ~DownloadReporter() = default;
    // The size label's and the percent label's texts.
    virtual void showDownloadProgress(const QString& sizeText, const QString& percentText) = 0;
    // The download failed, was aborted or refused; the file is already gone.
    // status: the status line that says which.
    virtual void showDownloadFailed(const QString& status) = 0;
    // The end; on success the installer is already running.
    virtual void finishDownload(UpdateDownload* download, bool succeeded) = 0;
};

struct DownloadSettings
{
    QString dataFolder; // receives the "update" marker
    QByteArray publicKey; // the manifest must be signed for it; empty: nothing is accepted
    std::chrono::milliseconds readTimeout{30000}; // no byte for this long ends the transfer
    qint64 maxInstallerBytes = 512LL * 1024 * 1024;
};

// The installer download on a thread of its own: GETs the installer's signed
// manifest, opens it under the public key and refuses a version not newer
// than the running one; then GETs the installer into its file, no byte past
// the manifest's size, hashing it on the way, and only an exact match is
// handed to the installer. Any failure, the abort included, deletes the
// file: nothing unverified is ever started or left behind.
//
// The file is created (or emptied) at construction, on the UI thread, so a
// second download cannot start over a file still being written. The HTTP
// client is made inside the thread. Launch starts it; the object deletes
// itself once its thread has ended.
class UpdateDownload : public QThread
{
    Q_OBJECT
public:
    static UpdateDownload* launch(const QString& url, const QString& fileName, const DownloadSettings& settings,
                                  DownloadReporter& reporter, QObject* uiContext);
    ~UpdateDownload() override;

    QString fileName() const { return m_fileName; }

    // UI thread: the download fails; the running request is broken off and
    // nothing is started, even when the file had already arrived whole.
    void abort();
    // UI thread: no report begins from now on (the dialog goes away). A
    // report already on its way still needs the UI thread to deliver it:
    // see callsInFlight.
    void detach();
    int callsInFlight() const;

protected:
    void run() override;

private:
    UpdateDownload(const QString& url, const QString& fileName, const DownloadSettings& settings,
                   DownloadReporter& reporter, QObject* uiContext);

    enum class Outcome { Started, Failed, Unverified, NoKey };

    void runDownload();
    Outcome fetchVerifyAndStart(QNetworkAccessManager& client);
    std::optional<InstallerManifest> fetchManifest(QNetworkAccessManager& client, Outcome* failure);
    Outcome downloadInstaller(QNetworkAccessManager& client, const InstallerManifest& manifest);
    GetLimits limits(qint64 bodyCap) const;
    void workBegin(qint64 total);
    void work(qint64 transferred);
    void updateDisplay();
    void report(const std::function<void()>& call);

    const QString m_url;
    const QString m_fileName;
    const DownloadSettings m_settings;
    DownloadReporter& m_reporter;
    QObject* const m_uiContext;
    std::unique_ptr<QFile> m_file;
    std::atomic<bool> m_aborted{false};
    qint64 m_workMax = 0;
    QString m_percent;
    QString m_shownSize;
    QString m_shownPercent;

    mutable std::mutex m_gate;
    bool m_detached = false;
    int m_callsInFlight = 0;
};

} // namespace quorvel
