#pragma once

#include "base/WorkerChannel.h"
#include "categories/ImportSteps.h"
#include "checking/Fetch.h"

#include <QThread>

namespace quorvel {

class CategoryFeed;
class CategoryImportReporter;

// Where an import downloads from and works in.
struct ImportSettings
{
    QString feedAddress; // the category feed on the service host
    QString workFolder; // ends in a separator
    FetchOptions fetch; // limits of the download; its cancel flag is the worker's own
};

// One category import on a thread of its own: download the feed, extract it,
// read it, write its categories under a fresh generation token beside the
// live ones, put them in the live ones' place, tidy up, refresh the picker.
// Its database statements run on a connection of its own thread, in short
// write transactions (see CategoryGeneration), so a save in the window
// waits for a few milliseconds at the most.
//
// Step and progress reports are posted to the thread of `uiContext`
// without waiting. The error box, the picker refresh and the finishing step
// run there while the worker waits, never while it holds the write lock.
// `reporter` must live as long as `uiContext`.
//
// The new categories replace the old ones only when they hold a top-level
// category and no stop was asked for before step 5 began; any other end of
// steps 4 and 5 drops them and leaves the table as it was. A stop requested
// through the channel (the dialog's "Abort") ends a download under way at
// once; after it, the stop is looked at between steps and between the
// elements of the insert loop. Detaching the channel (program end) does the
// same and also drops every report not yet run.
class CategoryImportWorker : public QThread
{
    Q_OBJECT
public:
    // Creates the work folder and an empty download file in it (removing the
    // one an earlier run left).
    CategoryImportWorker(const ImportSettings& settings, CategoryImportReporter& reporter, QObject* uiContext,
                         QObject* parent = nullptr);
    ~CategoryImportWorker() override;

    WorkerChannel& channel() { return m_channel; }

protected:
    void run() override;

private:
    enum class StoreEnd { Committed, Stopped, NothingStorable, Failed };

    void importCategories();
    bool downloadFeed();
    StoreEnd storeFeed(const CategoryFeed& feed);
    bool stopRequested() const { return m_channel.stopRequested(); }
    void beginStep(int step);
    // Reports the step's end, hiding the bar when it was shown for the step;
    // false when a stop has been requested.
    bool endStep(StepState state, bool hideProgress = false);
    // The run ends as failed: the current step's failed mark and an error box.
    void failRun(const QString& message);
    void reportStep(StepState state);
    void reportProgress();

    const ImportSettings m_settings;
    CategoryImportReporter& m_reporter;
    WorkerChannel m_channel;

    int m_step = 0;
    bool m_progressVisible = false;
    qint32 m_position = 0;
    qint32 m_maximum = 0;
};

} // namespace quorvel
