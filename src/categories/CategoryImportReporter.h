#pragma once

#include "categories/ImportSteps.h"

#include <QString>

namespace quorvel {

// What the import worker tells its dialog. Every call comes through the
// worker's WorkerChannel and runs on the UI thread: steps and progress are
// posted, the others run while the worker waits. Implementations may touch
// widgets. workerEnded is always the last call of a run.
class CategoryImportReporter
{
public:
    virtual ~CategoryImportReporter() = default;

    // Working appends step n's line; Done and Failed set the mark of line n;
    // Completed appends the "Completed" line.
    virtual void reportStep(int step, StepState state) = 0;
    virtual void reportProgress(bool visible, int position, int maximum) = 0;
    // An error box with one OK button; returns when the user has closed it.
    virtual void showImportError(const QString& text) = 0;
    // The category picker rebuilds its tree from the new table.
    virtual void refreshCategories() = 0;
    // The finishing step of a completed run or a failed download.
    virtual void finishRun() = 0;
    // The run is over, however it ended: the dialog is at rest again.
    virtual void workerEnded() = 0;
};

} // namespace quorvel
