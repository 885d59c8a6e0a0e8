#pragma once

#include "categories/CategoryImportReporter.h"
#include "categories/CategoryImportWorker.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace quorvel {

// The categories dialog "eBay categories" (modeless): "Get Categories" runs
// an import on a worker of its own, which lists its steps with a mark each
// in ColumnListBox1, moves pbStatus and leaves the elapsed clock lbTime
// running until it ends. "Abort" asks the worker to stop; closing the dialog
// while a run goes on does the same. Buttons: agbGetCategories, agbAbort,
// agbClose; the clock's timer is ProgTimer.
class CategoriesDialog : public QDialog, public CategoryImportReporter
{
    Q_OBJECT
public:
    explicit CategoriesDialog(QWidget* parent = nullptr);
    ~CategoriesDialog() override; // stopImport

    // Program end: a run going on is stopped (its download aborted, its
    // reports dropped) and waited for a bounded time.
    void stopImport();

    // Where runs download from and work in; by default the service host's
    // feed and the work folder "_tmp" (tests point them elsewhere).
    void setImportSettings(const ImportSettings& settings) { m_settings = settings; }
    bool running() const { return m_worker != nullptr; }

    // CategoryImportReporter
    void reportStep(int step, StepState state) override;
    void reportProgress(bool visible, int position, int maximum) override;
    void showImportError(const QString& text) override;
    void refreshCategories() override;
    void finishRun() override;
    void workerEnded() override;

public slots:
    void startImport();
    void abortImport();
    void refreshElapsedTime();
    // Escape, the close box, "Close": every way of closing the dialog ends in
    // reject(), which asks a run going on to stop, as "Abort" does.
    void reject() override;

signals:
    // A run has written new categories: the picker rebuilds its tree.
    void categoriesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void appendStepLine(StepState state, const QString& text);
    void setStepMark(int line, StepState state);
    void paintSegments();
    ImportSettings currentSettings() const;

    QTreeWidget* m_steps = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_time = nullptr;
    QPushButton* m_getCategories = nullptr;
    QPushButton* m_abort = nullptr;
    QPushButton* m_close = nullptr;
    QTimer* m_clockTimer = nullptr;
    QPointer<CategoryImportWorker> m_worker;
    std::optional<ImportSettings> m_settings;
    qint64 m_startTick = 0;
    QColor m_segmentColour;
    int m_segmentWidth = 0;
};

} // namespace quorvel
