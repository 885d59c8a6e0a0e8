/*
 * Shows the window that downloads the eBay categories and follows the run as it goes. startImport
 * creates a CategoryImportWorker and hands it the dialog as its reporter; the reports add and mark
 * step lines, move the bar and lead to workerEnded, which readies the dialog for another run.
 * Stopping goes through the worker's channel: abortImport only asks, while stopImport detaches,
 * waits and calls workerEnded itself. m_worker tells whether a run is on. The report methods touch
 * widgets directly, so they must run on the GUI thread.
 */
#include "categories/CategoriesDialog.h"

#include "alerts/AlertMessages.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "categories/StepMarks.h"
#include "net/Endpoints.h"
#include "platform/Folders.h"
#include "platform/TickCount.h"
#include "ui/BaseLook.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quorvel {

namespace {
constexpr int kWidth = 395;
constexpr int kHeight = 263;
constexpr int kMarkColumnWidth = 18;
constexpr int kTextColumnWidth = 300;
constexpr int kLineHeight = 16;
// Blocks the full bar is divided into; paintSegments derives the block width from it.
constexpr int kSegments = 20;
constexpr int kClockIntervalMs = 1000;
// Upper bound on how long stopImport waits for the worker, so that a stuck download cannot hold up
// the program's end for good.
constexpr int kStopWaitMs = 5000;
constexpr int kStateRole = Qt::UserRole;

const QString kIntro = QStringLiteral(
    "Download the latest eBay categories by selecting the Get Categories button below. This can take a few "
    "minutes to complete.");

// The parent owns the new widget, so nothing here deletes it; the object name lets it be found
// with findChild.
template <typename T>
T* named(const char* name, QWidget* parent)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

CategoriesDialog::CategoriesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("eBay categories"));
    setModal(false);
    buildControls();
    // Has to come before the move below, which centres the dialog by its size().
    setFixedSize(kWidth, kHeight);
    applyBaseLook(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()).topLeft());
}

CategoriesDialog::~CategoriesDialog()
{
    // The worker reports into this object and its widgets, so the run must be cut off while both
    // still exist.
    stopImport();
}

void CategoriesDialog::stopImport()
{
    if (!m_worker)
        return;
    // The worker may be waiting on a report to this window: the wait runs
    // those reports (they do nothing once detached). The worker deletes
    // itself later, once the event loop sees that it has finished.
    CategoryImportWorker* const worker = m_worker;
    worker->channel().detach();
    if (!worker->channel().waitForEnd(*worker, QDeadlineTimer(kStopWaitMs)))
        logError(lcCategories, QStringLiteral("Category import still running at the end; let go"));
    // A detached channel no longer delivers the worker's own closing report, so the state is reset
    // by hand. This also clears m_worker, which makes a second call, such as the destructor's,
    // return at once.
    workerEnded();
}

void CategoriesDialog::buildControls()
{
    auto* intro = named<QLabel>("lbIntro", this);
    intro->setText(kIntro);
    intro->setWordWrap(true);

    m_steps = named<QTreeWidget>("ColumnListBox1", this);
    m_steps->setColumnCount(2);
    m_steps->setHeaderHidden(true);
    m_steps->setRootIsDecorated(false);
    m_steps->setSelectionMode(QAbstractItemView::NoSelection);
    m_steps->setFocusPolicy(Qt::NoFocus);
    m_steps->setUniformRowHeights(true);
    m_steps->setIconSize(QSize(kLineHeight, kLineHeight));
    m_steps->setColumnWidth(0, kMarkColumnWidth);
    m_steps->setColumnWidth(1, kTextColumnWidth);
    m_steps->setIndentation(0);

    m_progress = named<QProgressBar>("pbStatus", this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(17);

    m_time = named<QLabel>("lbTime", this);
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_getCategories = named<QPushButton>("agbGetCategories", this);
    m_getCategories->setText(QStringLiteral("Get Categories"));
    m_abort = named<QPushButton>("agbAbort", this);
    m_abort->setText(QStringLiteral("Abort"));
    m_abort->setEnabled(false);
    m_close = named<QPushButton>("agbClose", this);
    m_close->setText(QStringLiteral("Close"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (QPushButton* button : {m_getCategories, m_abort, m_close})
        button->setAutoDefault(false);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("ProgTimer"));
    m_clockTimer->setInterval(kClockIntervalMs);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_getCategories);
    buttons->addWidget(m_abort);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_steps, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_time);
    layout->addLayout(buttons);
    paintSegments();

    connect(m_getCategories, &QPushButton::clicked, this, &CategoriesDialog::startImport);
    connect(m_abort, &QPushButton::clicked, this, &CategoriesDialog::abortImport);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_clockTimer, &QTimer::timeout, this, &CategoriesDialog::refreshElapsedTime);
}

ImportSettings CategoriesDialog::currentSettings() const
{
    // Settings given through setImportSettings replace the defaults as a whole; they are not
    // merged field by field.
    if (m_settings)
        return *m_settings;
    ImportSettings settings;
    settings.feedAddress = endpoints::httpAddress(endpoints::serviceHost(), endpoints::kCategoryFeedPath);
    settings.workFolder = importWorkFolder(programFolder(), programWide.dataFolder);
    return settings;
}

void CategoriesDialog::startImport()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    // One run at a time: a second worker would add its lines to the same list and upset the
    // numbering that reportStep relies on.
    if (m_worker)
        return;
    m_steps->clear();
    m_startTick = tickCount();
    m_worker = new CategoryImportWorker(currentSettings(), *this, this);
    // Connected before start(), so that even a run that ends at once is cleaned up. m_worker is a
    // QPointer and turns null if the worker is deleted first.
    connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
    m_worker->start();
    m_clockTimer->start();
    m_abort->setEnabled(true);
    m_getCategories->setEnabled(false);
    m_close->setEnabled(false);
}

void CategoriesDialog::abortImport()
{
    if (m_worker)
        m_worker->channel().requestStop();
}

void CategoriesDialog::reject()
{
    // Abort is enabled exactly from startImport to workerEnded, so it serves as the sign of a run.
    // The stop is only requested: the dialog closes without waiting, and the worker may still
    // report to it while hidden.
    if (m_abort->isEnabled())
        abortImport();
    QDialog::reject();
}

void CategoriesDialog::refreshElapsedTime()
{
    m_time->setText(elapsedClockText(tickCount() - m_startTick));
}

void CategoriesDialog::appendStepLine(StepState state, const QString& text)
{
    auto* line = new QTreeWidgetItem(m_steps);
    line->setText(1, text);
    line->setSizeHint(1, QSize(kTextColumnWidth, kLineHeight));
    // The new item is the last one, so the count is its line number, counted from 1.
    setStepMark(m_steps->topLevelItemCount(), state);
    m_steps->scrollToItem(line);
}

void CategoriesDialog::setStepMark(int line, StepState state)
{
    QTreeWidgetItem* item = m_steps->topLevelItem(line - 1);
    if (!item)
        return;
    item->setIcon(0, stepMark(state));
    item->setData(0, kStateRole, int(state));
}

// Working adds a line, and Done or Failed later marks the line whose number equals the step. This
// holds only while steps begin at 1 and each reports Working once, in order; startImport empties
// the list for that reason. Completed adds a closing line and ignores the step number.
void CategoriesDialog::reportStep(int step, StepState state)
{
    switch (state) {
    case StepState::Working:
        appendStepLine(state, importStepTitle(step));
        break;
    case StepState::Done:
    case StepState::Failed:
        setStepMark(step, state);
        break;
    case StepState::Completed:
        appendStepLine(StepState::Done, QStringLiteral("Completed"));
        break;
    }
}

void CategoriesDialog::reportProgress(bool visible, int position, int maximum)
{
    // A range of 0..0 would draw the bar as busy, not as empty.
    m_progress->setRange(0, qMax(1, maximum));
    // QProgressBar ignores a value outside its range, so the position is clamped to the range just
    // set: 120 of 100 shows a full bar instead of leaving the old position.
    m_progress->setValue(qBound(0, position, m_progress->maximum()));
    m_progress->setVisible(visible);
    paintSegments();
}

void CategoriesDialog::paintSegments()
{
    const int inner = m_progress->width() - 2;
    // Each block has a 1 pixel margin on both sides, hence the 2 taken off. A bar 382 wide has 380
    // inside, 19 per block, so the chunk is 17. The floor of 2 keeps blocks visible on a very
    // narrow bar, and as m_segmentWidth starts at 0 the first call always sets the style.
    const int segment = qMax(2, inner / kSegments - 2);
    const QColor colour = segmentColour(m_progress->value(), m_progress->maximum());
    // Restyling is costly: only when the colour or the bar's width changed.
    if (colour == m_segmentColour && segment == m_segmentWidth)
        return;
    m_segmentColour = colour;
    m_segmentWidth = segment;
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #8a8a8a; background: white; }"
                                             "QProgressBar::chunk { background-color: %1; width: %2px; margin: 1px; }")
                                  .arg(colour.name())
                                  .arg(segment));
}

void CategoriesDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The block width follows the bar's width, which the call in buildControls could not yet know
    // from the finished layout.
    paintSegments();
}

void CategoriesDialog::showImportError(const QString& text)
{
    showAlertMessage(this, QMessageBox::Critical, text);
}

void CategoriesDialog::refreshCategories()
{
    emit categoriesChanged();
}

void CategoriesDialog::finishRun()
{
    recordCategoryDownload(QDate::currentDate());
    // Only the clock stops here; the buttons stay as they are until workerEnded.
    m_clockTimer->stop();
}

void CategoriesDialog::workerEnded()
{
    // Only forgets the worker; the finished connection made in startImport deletes it. From here
    // running() is false and a new run may start.
    m_worker = nullptr;
    m_abort->setEnabled(false);
    m_getCategories->setEnabled(true);
    m_close->setEnabled(true);
    // Stops the clock also for a run that ended without reaching finishRun; stopping a stopped
    // timer does nothing.
    m_clockTimer->stop();
}

} // namespace quorvel
