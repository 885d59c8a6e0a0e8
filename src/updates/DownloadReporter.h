#pragma once

#include <QString>

namespace quorvel {

// What the installer download tells its dialog. Every call comes through the
// download's WorkerChannel, which runs it on the dialog's thread while the
// worker waits; finishDownload is the last, exactly once, unless the dialog
// detached the channel first.
class DownloadReporter
{
public:
    virtual ~DownloadReporter() = default;
    // The size label's and the percent label's texts.
    virtual void showDownloadProgress(const QString& sizeText, const QString& percentText) = 0;
    // The download failed, was stopped or refused; the file is already gone.
    // status: the status line that says which.
    virtual void showDownloadFailed(const QString& status) = 0;
    // The end; on success the installer is already running.
    virtual void finishDownload(bool succeeded) = 0;
};

} // namespace quorvel
