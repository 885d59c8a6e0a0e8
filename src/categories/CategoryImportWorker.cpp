/*
 * Runs one category import on its own thread: it downloads the archive, extracts and loads the
 * feed, stores it as a new generation, puts that in the live table's place, clears the work files
 * and has the picker refreshed. Each step is opened by beginStep, which sets the line that later
 * marks refer to, and a stop request is looked at between steps until the replacement begins. Data
 * passes from step to step as files in the work folder and then as the loaded feed. The reporter
 * is reached only through the channel: marks and progress are posted, while error boxes and the
 * finishing calls make the worker wait.
 */
#include "categories/CategoryImportWorker.h"

#include "base/GenerationToken.h"
#include "base/LogScope.h"
#include "base/Logging.h"
#include "categories/CategoryGeneration.h"
#include "categories/CategoryImportReporter.h"
#include "categories/FeedArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <exception>

namespace quorvel {

namespace {
const QString kDownloadError = QStringLiteral("Unable to download zip file");
// The promise that the categories were not changed holds because these texts are used only on
// paths where replaceLive has not succeeded. A failure in the later clean-up step shows no box.
const QString kArchiveError = QStringLiteral("Unable to unzip the category feed. Your categories were not changed.");
const QString kFeedError = QStringLiteral("Unable to read the category feed. Your categories were not changed.");
const QString kNothingStorableError = QStringLiteral(
    "The category feed holds no categories that can be used. Your categories were not changed.");
const QString kStoreError = QStringLiteral("Unable to store the new categories. Your categories were not changed.");

// Download progress goes to the window about a hundred times per transfer,
// not for every chunk.
constexpr qint64 kDownloadReports = 100;

QString dataSize(qint64 bytes)
{
    // The traditional format divides by 1024 but writes kB and MB, so 52,428,800 bytes reads as
    // about "50 MB" in the user's locale.
    return QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat);
}

// What the user is told of a refused archive: its real cause where it is
// one they can understand.
QString archiveRefusalMessage(const ArchiveExtraction& extraction, qint64 cap)
{
    switch (extraction.problem) {
    case ArchiveProblem::TooLarge:
        // The claimed size is named only when it explains the refusal. With a cap of 100 MB, a
        // claim of 150 MB is quoted, while a claim of 10 MB would contradict the message, so only
        // the cap is given.
        return (extraction.claimedFeedBytes > cap
                    ? QStringLiteral("The category feed is too large to import: it unpacks to %1, more than the %2 "
                                     "this program takes.")
                          .arg(dataSize(extraction.claimedFeedBytes), dataSize(cap))
                    : QStringLiteral("The category feed is too large to import: it unpacks to more than the %1 this "
                                     "program takes.")
                          .arg(dataSize(cap)))
               + QStringLiteral(" Your categories were not changed.");
    case ArchiveProblem::TooCompressed:
        return QStringLiteral("The category feed was refused: it is packed far more tightly than a real feed can be. "
                              "Your categories were not changed.");
    case ArchiveProblem::CannotWrite:
        return QStringLiteral("Unable to unpack the category feed: its work folder cannot be written (%1). Your "
                              "categories were not changed.")
            .arg(extraction.error);
    // The remaining values are listed instead of using a default, so a compiler that checks enum
    // switches can point out a value added later.
    case ArchiveProblem::None:
    case ArchiveProblem::Refused:
        break;
    }
    return kArchiveError;
}
} // namespace

// Runs on the creating thread, before run starts. It replaces what an earlier transfer left with
// an empty file; a failure here is only logged, because downloadFeed opens the same path again and
// fails the run if it cannot.
CategoryImportWorker::CategoryImportWorker(const ImportSettings& settings, CategoryImportReporter& reporter,
                                           QObject* uiContext, QObject* parent)
    : QThread(parent), m_settings(settings), m_reporter(reporter), m_channel(uiContext)
{
    QDir().mkpath(settings.workFolder);
    const QString download = settings.workFolder + kDownloadFileName;
    QFile::remove(download);
    QFile created(download);
    if (!created.open(QIODevice::WriteOnly))
        logError(lcCategories,
                 QStringLiteral("Cannot create ") + download + QStringLiteral(": ") + created.errorString());
}

CategoryImportWorker::~CategoryImportWorker() = default;

// The catch keeps a standard exception from leaving the thread, which would end the program. It
// shows no error box, but workerEnded sits after it and so is sent on that path too.
void CategoryImportWorker::run()
{
    QUORVEL_LOG_SCOPE(lcCategories);
    try {
        importCategories();
    } catch (const std::exception& e) {
        logError(lcCategories, QStringLiteral("Category import ended: ") + QString::fromLocal8Bit(e.what()));
    }
    m_channel.call([this] { m_reporter.workerEnded(); });
}

// Every early return relies on destructors for the clean-up: runFolder removes the extracted feed,
// and the generation inside storeFeed drops its unfinished table. Step 5 has no beginStep here
// because storeFeed opens it.
void CategoryImportWorker::importCategories()
{
    const QString folder = m_settings.workFolder;

    beginStep(1);
    m_progressVisible = true;
    m_position = 0;
    reportProgress();
    if (!downloadFeed()) {
        // The bar shows again what it showed before the transfer: the bytes
        // of a refused answer are no progress of the feed.
        m_position = 0;
        m_maximum = 0;
        reportProgress();
        reportStep(StepState::Failed);
        if (stopRequested())
            return; // stopped by the user: no error to tell
        // Unlike failRun, a failed download goes on to the Completed line and finishRun once the
        // box is closed.
        m_channel.call([this] { m_reporter.showImportError(kDownloadError); });
        reportStep(StepState::Completed);
        m_channel.call([this] { m_reporter.finishRun(); });
        return;
    }
    if (!endStep(StepState::Done, true))
        return;

    // The feed is extracted into a folder of this run alone, so nothing an
    // earlier run left can be read in its place; it goes whatever the end.
    beginStep(2);
    // Folder and name are joined without a separator, so workFolder has to end in one; otherwise
    // the run folder would land beside it.
    QTemporaryDir runFolder(folder + QStringLiteral("run-XXXXXX"));
    const QString feedPath = runFolder.filePath(kFeedFileName);
    // An unusable run folder is turned into a failed extraction, so the log line and the message
    // below serve both cases.
    const ArchiveExtraction extraction = runFolder.isValid()
                                             ? extractFeedFile(folder + kDownloadFileName, feedPath)
                                             : ArchiveExtraction{
                                                 false, QStringLiteral("Cannot create a work folder in ") + folder,
                                                 ArchiveProblem::CannotWrite, 0};
    if (!extraction.ok) {
        logError(lcCategories, QStringLiteral("Feed archive refused: ") + extraction.error);
        return failRun(archiveRefusalMessage(extraction, ArchiveLimits().maxEntryBytes));
    }
    if (!endStep(StepState::Done))
        return;

    beginStep(3);
    // Loading only records its position and posts nothing. The values are capped to fit, so
    // 3,000,000,000 becomes 2,147,483,647, and the last ones recorded are what storeFeed's first
    // report shows.
    const FeedLoad load = loadCategoryFeedFile(feedPath, [this](qint64 position, qint64 total) {
        m_position = qint32(qMin<qint64>(position, INT32_MAX));
        m_maximum = qint32(qMin<qint64>(total, INT32_MAX));
    });
    if (!load.ok) {
        logError(lcCategories, QStringLiteral("Feed refused: ") + load.error);
        return failRun(kFeedError);
    }
    if (!endStep(StepState::Done))
        return;

    beginStep(4);
    // After Committed the current step is 5, so the Done mark below belongs to that line. Failed
    // can come from step 4 or 5, and failRun marks whichever was open.
    switch (storeFeed(load.feed)) {
    case StoreEnd::Committed:
        break;
    case StoreEnd::Stopped:
        return;
    case StoreEnd::NothingStorable:
        return failRun(kNothingStorableError);
    case StoreEnd::Failed:
        return failRun(kStoreError);
    }
    // The old categories are gone: from here on the run no longer looks at
    // the stop request, so the picker always shows the new ones.
    reportStep(StepState::Done);

    beginStep(6);
    // Removed explicitly, not left to the destructor, so that the result can decide this step's
    // mark.
    bool removed = runFolder.remove();
    // Names that earlier versions left in the work folder itself.
    for (const QString& name : {kFeedFileName, kStaleFileName}) {
        const QString path = folder + name;
        // A file that is absent counts as removed. A failure only changes the mark; the run still
        // goes on to step 7, since the new categories are already live.
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            removed = false;
    }
    reportStep(removed ? StepState::Done : StepState::Failed);

    beginStep(7);
    // The worker waits here until the picker has been rebuilt, so the Done mark cannot come before
    // it.
    m_channel.call([this] { m_reporter.refreshCategories(); });
    reportStep(StepState::Done);
    reportStep(StepState::Completed);
    m_channel.call([this] { m_reporter.finishRun(); });
}

// Covers steps 4 and 5 and leaves m_step at the one it reached. Apart from a stop, a false or
// empty result is told to the user by the caller, not here.
CategoryImportWorker::StoreEnd CategoryImportWorker::storeFeed(const CategoryFeed& feed)
{
    m_progressVisible = true;
    reportProgress();
    // Dropped unless it replaces the live table.
    CategoryGeneration generation(generationToken());
    if (!generation.ready())
        return StoreEnd::Failed;
    InsertHooks hooks;
    hooks.progress = [this](int position, int maximum) {
        m_position = position;
        m_maximum = maximum;
        reportProgress();
    };
    hooks.stopRequested = [this] { return stopRequested(); };
    const InsertResult inserted = generation.insert(feed, hooks);
    // The insert loop looks at the stop request before each element, so one made during the last
    // element is caught here. Testing it ahead of Failed also means that a user who stopped gets
    // no error box.
    if (inserted.outcome == InsertOutcome::Stopped || stopRequested())
        return StoreEnd::Stopped;
    if (inserted.outcome == InsertOutcome::Failed)
        return StoreEnd::Failed;
    // Stored rows alone are not enough: 10,000 rows of which none is its own parent would give a
    // table without a top-level category, so the live one is kept.
    if (inserted.topLevel == 0)
        return StoreEnd::NothingStorable;
    // The last look at the stop request; once step 5 begins, the replacement runs to its end.
    if (!endStep(StepState::Done, true))
        return StoreEnd::Stopped;

    beginStep(5);
    return generation.replaceLive() ? StoreEnd::Committed : StoreEnd::Failed;
}

void CategoryImportWorker::beginStep(int step)
{
    m_step = step;
    reportStep(StepState::Working);
}

// The mark is reported before the stop request is read, so a step that finished still shows its
// state. False means that the caller must return without starting another step.
bool CategoryImportWorker::endStep(StepState state, bool hideProgress)
{
    reportStep(state);
    if (hideProgress) {
        m_progressVisible = false;
        reportProgress();
    }
    return !stopRequested();
}

// Marks the step opened last and waits until the box is closed. It sends neither Completed nor
// finishRun; after the caller returns, workerEnded is what follows.
void CategoryImportWorker::failRun(const QString& message)
{
    reportStep(StepState::Failed);
    m_channel.call([this, message] { m_reporter.showImportError(message); });
}

bool CategoryImportWorker::downloadFeed()
{
    QFile file(m_settings.workFolder + kDownloadFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logError(lcCategories,
                 QStringLiteral("Cannot write ") + file.fileName() + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // Created here because a network manager has to be used on the thread it belongs to, and this
    // function runs on the worker's.
    QNetworkAccessManager client;
    FetchOptions options = m_settings.fetch;
    // Gives the transfer the channel's stop flag, so a stop need not wait for the whole download.
    options.cancel = m_channel.stopFlag();
    // Below zero means nothing was reported yet, which lets the first call through whatever its
    // size.
    qint64 reported = -1;
    options.progress = [&](qint64 received, qint64 total) {
        // A negative total becomes a maximum of 0.
        m_maximum = qint32(qBound(qint64(0), total, qint64(INT32_MAX)));
        m_position = qint32(qMin<qint64>(received, INT32_MAX));
        // A total of 5,000,000 bytes gives a report every 50,000. Totals under 200 bytes, or
        // unknown ones, give a step of 1, so any growth is reported. The test for received ==
        // total shows the end even when the last piece is smaller than a step.
        const qint64 step = qMax<qint64>(1, total / kDownloadReports);
        if (reported < 0 || received - reported >= step || received == total) {
            reported = received;
            reportProgress();
        }
    };
    const bool ok = fetchToFile(m_settings.feedAddress, client, file, options);
    // Closing writes out what is still buffered, before step 2 opens the same file by its path.
    file.close();
    return ok;
}

void CategoryImportWorker::reportStep(StepState state)
{
    // The step is copied into the call because the worker may have moved on to another by the time
    // the UI thread runs it. The reporter is captured by reference, so it has to outlive the
    // posted calls.
    m_channel.post([&reporter = m_reporter, step = m_step, state] { reporter.reportStep(step, state); });
}

void CategoryImportWorker::reportProgress()
{
    // Takes a snapshot of the three values for the same reason: the worker goes on changing them,
    // and the UI thread never reads its fields.
    m_channel.post([&reporter = m_reporter, visible = m_progressVisible, position = m_position, maximum = m_maximum] {
        reporter.reportProgress(visible, position, maximum);
    });
}

} // namespace quorvel
