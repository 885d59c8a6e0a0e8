#pragma once

#include "base/WorkerChannel.h"
#include "updates/BoundedGet.h"
#include "updates/InstallerManifest.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QUrl;

namespace quorvel {

class DownloadReporter;

struct DownloadSettings
{
    QString dataFolder; // receives the "update" marker
    QByteArray publicKey; // the manifest must be signed for it; empty: nothing is accepted
    std::chrono::milliseconds readTimeout{30000}; // no byte for this long ends the transfer
    // A server that drips: after the grace each request must average this
    // rate, so the installer, whose size the manifest names, has a deadline.
    std::chrono::milliseconds grace{60000};
    qint64 minBytesPerSecond = 16 * 1024;
    qint64 maxInstallerBytes = 512LL * 1024 * 1024;
};

// The installer download on a thread of its own: GETs the installer's signed
// manifest, opens it under the public key and refuses a version not newer
// than the running one; then GETs the installer into its file, no byte past
// the manifest's size, hashing it on the way, and only an exact match is
// handed to the installer. Any failure, a stop included, deletes the file:
// nothing unverified is ever started or left behind.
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

    // A stop requested through it fails the download: the running request
    // is broken off and nothing is started, even when the file had already
    // arrived whole. Detaching it (the dialog goes away) does the same and
    // drops the reports.
    WorkerChannel& channel() { return m_channel; }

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

    const QString m_url;
    const QString m_fileName;
    const DownloadSettings m_settings;
    DownloadReporter& m_reporter;
    WorkerChannel m_channel;
    std::unique_ptr<QFile> m_file;
    qint64 m_workMax = 0;
    QString m_percent;
    QString m_shownSize;
    QString m_shownPercent;
};

} // namespace quorvel
