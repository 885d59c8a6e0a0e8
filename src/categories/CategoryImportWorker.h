#pragma once

#include "categories/ImportSteps.h"
#include "checking/Fetch.h"

#include <QThread>
#include <atomic>
#include <functional>

namespace quorvel {

class CategoryImportReporter;

// Where an import downloads from and works in.
struct ImportSettings
{
    QString feedAddress;  // the category feed on the service host
    QString workFolder;   // ends in a separator
    FetchOptions fetch;   // limits of the download; its cancel flag is the worker's own
};

// One category import on a thread of its own: download the feed, extract it,
// read it, insert its categories under a fresh generation token, delete the
// older generations, tidy up, refresh the picker. Its database statements
// run on a connection of its own thread. Every report runs on the thread of
// `uiContext` while the worker waits.
//
// RequestStop (the dialog's "Abort") ends a download under way at once;
// after it, the stop is looked at between steps and between the elements of
// the insert loop. Detach (program end) does the same and also drops every
// report not yet made.
class CategoryImportWorker : public QThread
{
    Q_OBJECT
public:
    // Creates the work folder and an empty download file in it (removing the
    // one an earlier run left).
    CategoryImportWorker(const ImportSettings& settings, CategoryImportReporter& reporter, QObject* uiContext,
                QObject* parent = nullptr);
    ~CategoryImportWorker() override;

    void RequestStop()
    {
        m_stopDownload = true;
        requestInterruption();
    }
    void Detach();

protected:
    void run() override;

private:
    void importCategories();
    bool DownloadFeed();
    bool stopRequested() const { return isInterruptionRequested(); }
    void BeginStep(int step);
    // Reports the step's end, hiding the bar when it was shown for the step;
    // false when a stop has been requested.
    bool EndStep(StepState state, bool hideProgress = false);
    void ReportStep(StepState state);
    void ReportProgress();
    void marshal(const std::function<void()>& call);

    const ImportSettings m_settings;
    CategoryImportReporter& m_reporter;
    QObject* const m_uiContext;
    std::atomic<bool> m_detached{false};
    std::atomic<bool> m_stopDownload{false};  // the download's cancel flag

    int m_step = 0;
    bool m_progressVisible = false;
    qint32 m_position = 0;
    qint32 m_maximum = 0;
};

} // namespace quorvel
