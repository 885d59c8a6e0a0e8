#include "categories/CategoryImportWorker.h"

#include "base/GenerationToken.h"
#include "base/Logging.h"
#include "categories/CategoryImport.h"
#include "categories/CategoryImportReporter.h"
#include "categories/FeedArchive.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <exception>

namespace quorvel {

namespace {
const QString kDownloadError = QStringLiteral("Unable to download zip file");

// Download progress goes to the window about a hundred times per transfer,
// not for every chunk.
constexpr qint64 kDownloadReports = 100;
} // namespace

CategoryImportWorker::CategoryImportWorker(const ImportSettings& settings, CategoryImportReporter& reporter, QObject* uiContext,
                         QObject* parent)
    : QThread(parent)
    , m_settings(settings)
    , m_reporter(reporter)
    , m_uiContext(uiContext)
{
    Q_ASSERT(uiContext);
    QDir().mkpath(settings.workFolder);
    const QString download = settings.workFolder + kDownloadFileName;
    QFile::remove(download);
    QFile created(download);
    if (!created.open(QIODevice::WriteOnly))
        LogError(lcCategories, QStringLiteral("Cannot create ") + download + QStringLiteral(": ") + created.errorString());
}

CategoryImportWorker::~CategoryImportWorker() = default;

void CategoryImportWorker::Detach()
{
    m_detached = true;
    RequestStop();
}

void CategoryImportWorker::run()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    try {
        importCategories();
    } catch (const std::exception& e) {
        LogError(lcCategories, QStringLiteral("Category import ended: ") + QString::fromLocal8Bit(e.what()));
    }
    marshal([this] { m_reporter.WorkerEnded(); });
}

void CategoryImportWorker::importCategories()
{
    const QString folder = m_settings.workFolder;

    BeginStep(1);
    m_progressVisible = true;
    m_position = 0;
    ReportProgress();
    if (!DownloadFeed()) {
        ReportStep(StepState::Failed);
        if (stopRequested())
            return;  // stopped by the user: no error to tell
        marshal([this] { m_reporter.ShowImportError(kDownloadError); });
        ReportStep(StepState::Completed);
        marshal([this] { m_reporter.FinishRun(); });
        return;
    }
    if (!EndStep(StepState::Done, true))
        return;

    BeginStep(2);
    const ArchiveExtraction extraction = ExtractFeedArchive(folder + kDownloadFileName, folder);
    if (!extraction.ok)
        LogError(lcCategories, QStringLiteral("Feed archive refused: ") + extraction.error);
    if (!EndStep(extraction.ok ? StepState::Done : StepState::Failed))
        return;

    BeginStep(3);
    const FeedLoad load = LoadCategoryFeedFile(folder + kFeedFileName, [this](qint64 position, qint64 total) {
        m_position = qint32(qMin<qint64>(position, INT32_MAX));
        m_maximum = qint32(qMin<qint64>(total, INT32_MAX));
    });
    if (!load.ok) {
        // An unexpected end: the step keeps its working mark.
        LogError(lcCategories, QStringLiteral("Feed refused: ") + load.error);
        return;
    }
    if (!EndStep(StepState::Done))
        return;

    BeginStep(4);
    const ImportCacheScope cache;
    m_progressVisible = true;
    ReportProgress();
    const QString token = GenerationToken();
    InsertHooks hooks;
    hooks.progress = [this](int position, int maximum) {
        m_position = position;
        m_maximum = maximum;
        ReportProgress();
    };
    hooks.stopRequested = [this] { return stopRequested(); };
    const InsertResult inserted = InsertCategories(load.feed, token, hooks);
    if (inserted.outcome != InsertOutcome::Done || stopRequested() || !EndStep(StepState::Done, true))
        return;

    BeginStep(5);
    DeleteOtherGenerations(token);
    if (!EndStep(StepState::Done))
        return;

    // From here on the run no longer looks at the stop request.
    BeginStep(6);
    bool removed = true;
    for (const QString& name : {kFeedFileName, kStaleFileName}) {
        const QString path = folder + name;
        if (QFile::exists(path) && !QFile::remove(path))
            removed = false;
    }
    ReportStep(removed ? StepState::Done : StepState::Failed);

    BeginStep(7);
    marshal([this] { m_reporter.RefreshCategories(); });
    ReportStep(StepState::Done);
    ReportStep(StepState::Completed);
    marshal([this] { m_reporter.FinishRun(); });
}

void CategoryImportWorker::BeginStep(int step)
{
    m_step = step;
    ReportStep(StepState::Working);
}

bool CategoryImportWorker::EndStep(StepState state, bool hideProgress)
{
    ReportStep(state);
    if (hideProgress) {
        m_progressVisible = false;
        ReportProgress();
    }
    return !stopRequested();
}

bool CategoryImportWorker::DownloadFeed()
{
    QFile file(m_settings.workFolder + kDownloadFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        LogError(lcCategories, QStringLiteral("Cannot write ") + file.fileName() + QStringLiteral(": ") + file.errorString());
        return false;
    }
    QNetworkAccessManager client;
    FetchOptions options = m_settings.fetch;
    options.cancel = &m_stopDownload;
    qint64 reported = -1;
    options.progress = [&](qint64 received, qint64 total) {
        m_maximum = qint32(qBound(qint64(0), total, qint64(INT32_MAX)));
        m_position = qint32(qMin<qint64>(received, INT32_MAX));
        const qint64 step = qMax<qint64>(1, total / kDownloadReports);
        if (reported < 0 || received - reported >= step || received == total) {
            reported = received;
            ReportProgress();
        }
    };
    const bool ok = FetchToFile(m_settings.feedAddress, client, file, options);
    file.close();
    return ok;
}

void CategoryImportWorker::ReportStep(StepState state)
{
    const int step = m_step;
    marshal([this, step, state] { m_reporter.ReportStep(step, state); });
}

void CategoryImportWorker::ReportProgress()
{
    const bool visible = m_progressVisible;
    const qint32 position = m_position;
    const qint32 maximum = m_maximum;
    marshal([this, visible, position, maximum] { m_reporter.ReportProgress(visible, position, maximum); });
}

void CategoryImportWorker::marshal(const std::function<void()>& call)
{
    if (m_detached)
        return;
    // A blocking call onto the thread that runs it would never return.
    Q_ASSERT_X(QThread::currentThread() != m_uiContext->thread(), "CategoryImportWorker",
               "reports are made from the worker thread only");
    if (QThread::currentThread() == m_uiContext->thread())
        return;
    QMetaObject::invokeMethod(
        m_uiContext,
        [this, &call] {
            if (!m_detached)
                call();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace quorvel
