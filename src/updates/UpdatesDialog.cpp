/*
 * Shows the update window, asks the server for a newer version and runs the download the user
 * agrees to. A check stores its result in m_offeredVersion and decides whether the download button
 * is enabled; the startup check follows the same path and then prompts. startDownload hands the
 * work to an UpdateDownload, which calls back into this dialog through its channel until
 * finishDownload clears m_download. That pointer and m_checking keep a second download or check
 * from starting while one runs. The destructor ends a running download first, because it still
 * refers to the dialog.
 */
#include "updates/UpdatesDialog.h"

#include "base/Logging.h"
#include "base/ProgramWide.h"
#include "checking/Fetch.h"
#include "net/Endpoints.h"
#include "ui/EditionSkin.h"
#include "ui/WindowSize.h"
#include "updates/BoundedGet.h"
#include "updates/InstallerManifest.h"
#include "updates/UpdateRules.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int kClientWidth = 376;
constexpr int kClientHeight = 238;
constexpr int kSilentCheckDelayMs = 1000;
// The reply is two short lines; a captive portal's page or an endless body
// is cut off long before it could hold up the window, and so is a server
// that drips it.
constexpr qint64 kReplyCap = 64 * 1024;
// The first bounds a silence between bytes, the second the whole request: a server sending one
// byte every 20 seconds passes the first but is stopped after 60 seconds.
constexpr std::chrono::milliseconds kCheckTimeout{30000};
constexpr std::chrono::milliseconds kCheckDeadline{60000};
// How long the program's end waits for an aborted download to let go.
constexpr int kDownloadEndBoundMs = 5000;

const QString kDownloadQuestion = QStringLiteral("A new version is available\nDo you want to download?");
const QString kNewVersionAvailable = QStringLiteral("A new version is available");

// The prompt after the silent check keeps its words; the version it offers
// stands beneath them.
QString offeredVersionLine(const QString& version)
{
    return QStringLiteral("Version %1").arg(version);
}
const QString kRemoveFailedMessage = QStringLiteral(
    "Error occured\nUnable to delete temp file, please restart your computer.");

QLabel* boldLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a dialog, push buttons are auto-default, so Enter could press one of them without this.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The controls must exist before they are skinned and filled. The startup check is armed last and
// runs once the event loop turns, whether or not the window is ever shown.
UpdatesDialog::UpdatesDialog(QWidget* parent)
    : QDialog(parent), m_client(new QNetworkAccessManager(this)), m_updateKey(builtInUpdatePublicKey())
{
    setObjectName(QStringLiteral("TdlgUpdates"));
    buildControls();
    skinUpdatesDialog(this);
    m_version->setText(kProgramVersion);
    fixSizeAtLeast(this, QSize(kClientWidth, kClientHeight));
    // Opening a file does not create its folder, so the folder is made ahead of any download. A
    // failure is only logged, and a later download then cannot open its file.
    if (!QDir().mkpath(updateTmpFolder(programWide.dataFolder)))
        logError(lcUpdates, QStringLiteral("Cannot create ") + updateTmpFolder(programWide.dataFolder));

    m_silentCheck = new QTimer(this);
    m_silentCheck->setObjectName(QStringLiteral("Timer1"));
    m_silentCheck->setSingleShot(true);
    m_silentCheck->setInterval(kSilentCheckDelayMs);
    connect(m_silentCheck, &QTimer::timeout, this, &UpdatesDialog::runStartupCheck);
    m_silentCheck->start();
}

UpdatesDialog::~UpdatesDialog()
{
    // Must happen while the dialog is still whole: the download holds it as its reporter and its
    // UI context.
    stopDownloadForGood();
}

void UpdatesDialog::buildControls()
{
    setWindowTitle(QStringLiteral("Check for updates"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* heading = boldLabel(QStringLiteral("Check for software updates"), "lbHeading", this);
    QFont underlined = heading->font();
    underlined.setUnderline(true);
    heading->setFont(underlined);
    auto* advice = new QLabel(QStringLiteral("We suggest that you check for updates at least once a week."), this);
    advice->setObjectName(QStringLiteral("lbAdvice"));
    auto* yourVersion = new QLabel(QStringLiteral("Your version:"), this);
    yourVersion->setObjectName(QStringLiteral("lbYourVersion"));
    // Only a filler; the constructor replaces it with the running version.
    m_version = new QLabel(QStringLiteral("1.0.3"), this);
    m_version->setObjectName(QStringLiteral("lbVersion"));

    // Replies are shown as typed: never as markup, never edited.
    m_descriptionBox = new QTextEdit(this);
    m_descriptionBox->setObjectName(QStringLiteral("reDescription"));
    m_descriptionBox->setAcceptRichText(false);
    m_descriptionBox->setReadOnly(true);

    m_size = new QLabel(QStringLiteral("0.0 Mb"), this);
    m_size->setObjectName(QStringLiteral("lbSize"));
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("lbPercent"));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_checkNow = button(QStringLiteral("Check now"), "agbCheckNow", this);
    m_downloadButton = button(QStringLiteral("Download"), "agbDownload", this);
    // Stays off until runCheck finds a version this copy could also verify.
    m_downloadButton->setEnabled(false);
    auto* close = button(QStringLiteral("Close"), "agbClose", this);
    connect(m_checkNow, &QPushButton::clicked, this, &UpdatesDialog::checkNow);
    connect(m_downloadButton, &QPushButton::clicked, this, &UpdatesDialog::downloadUpdate);
    // Going through reject gives this button the same clean-up as Escape and the window's own
    // close button.
    connect(close, &QPushButton::clicked, this, &UpdatesDialog::reject);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("sbStatus"));
    m_status->setSizeGripEnabled(false);

    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(yourVersion);
    versionRow->addWidget(m_version);
    versionRow->addStretch();

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(boldLabel(QStringLiteral("File Size:"), "lbFileSize", this));
    progressRow->addWidget(m_size);
    progressRow->addStretch();
    progressRow->addWidget(boldLabel(QStringLiteral("Percent done:"), "lbPercentDone", this));
    progressRow->addWidget(m_percent);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checkNow);
    buttons->addWidget(m_downloadButton);
    buttons->addStretch();
    buttons->addWidget(close);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 4);
    content->addWidget(heading);
    content->addWidget(advice);
    content->addLayout(versionRow);
    // The stretch factor lets the description box take the spare height while the other rows keep
    // theirs.
    content->addWidget(m_descriptionBox, 1);
    content->addLayout(progressRow);
    content->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    // The outer layout has no margins so that the status bar reaches the window's edges; the inner
    // one sets the controls in.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(content, 1);
    outer->addWidget(m_status);
}

void UpdatesDialog::showFromMenu()
{
    // Choosing the menu entry while the window is open brings it forward without wiping the result
    // on show.
    if (!isVisible())
        setDescription({});
    showWithoutBlocking();
}

void UpdatesDialog::showWithoutBlocking()
{
    show();
    raise();
    activateWindow();
}

void UpdatesDialog::checkNow()
{
    runCheck();
}

void UpdatesDialog::downloadUpdate()
{
    startDownload();
}

// Only asks the download to stop and does not wait for it. m_download stays set until
// finishDownload arrives, so a new download is refused until the old one has let go of its file.
void UpdatesDialog::reject()
{
    if (m_download)
        m_download->channel().requestStop();
    setDescription({});
    m_downloadButton->setEnabled(false);
    QDialog::reject();
}

// An unreachable server and an unchanged version both leave m_offeredVersion empty, so the startup
// check says nothing in either case. The message boxes belong to the parent window because this
// dialog may still be hidden.
void UpdatesDialog::runStartupCheck()
{
    m_silentCheck->stop();
    runCheck();
    if (m_offeredVersion.isEmpty())
        return;
    if (!canVerifyUpdates()) {
        // Said at once: a download this copy would have to refuse is not offered.
        QMessageBox box(QMessageBox::Information, programWide.productTitle, kNewVersionAvailable, QMessageBox::Ok,
                        parentWidget());
        // The version shown comes from the server, so the box must not take it for markup.
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(offeredVersionLine(m_offeredVersion) + QLatin1Char('\n') + kStatusCannotVerify);
        box.exec();
        return;
    }
    QMessageBox question(QMessageBox::Information, programWide.productTitle, kDownloadQuestion,
                         QMessageBox::Yes | QMessageBox::No, parentWidget());
    question.setTextFormat(Qt::PlainText);
    question.setInformativeText(offeredVersionLine(m_offeredVersion));
    // Declining leaves the download button as the check set it, so the update can still be fetched
    // from the window later.
    if (question.exec() != QMessageBox::Yes)
        return;
    // Shown before the download starts so that its progress and any refusal can be seen.
    showWithoutBlocking();
    startDownload();
}

void UpdatesDialog::runCheck()
{
    // The fetch keeps the window answering input: a second press while a
    // check runs must not start another one inside it.
    if (m_checking)
        return;
    // Set before the fetch and cleared on the last line. There is no return in between, and an
    // added one would have to clear it or no later check would ever run.
    m_checking = true;
    setDescription({});
    setStatus(kStatusChecking);

    GetLimits limits;
    limits.bodyCap = kReplyCap;
    limits.silence = kCheckTimeout;
    limits.deadline = kCheckDeadline;
    const QUrl address(endpoints::httpAddress(programWide.editionHost, updateCheckPath(*QRandomGenerator::global())));
    // A proxy that cannot be applied becomes a failed result without sending a request, so it is
    // shown like an unreachable server.
    const FetchResult reply = applyProxy(*m_client) ? boundedGetText(*m_client, address, limits)
                                                    : FetchResult::withFailure(unusableProxyFailure());
    const UpdateCheckOutcome outcome = interpretUpdateReply(reply);

    if (outcome.reachable)
        setStatus(kStatusDisplaying);
    setDescription(outcome.description);
    setStatus(outcome.reachable ? kStatusComplete : kStatusUnreachable);
    // Written on every completed check, so a version found earlier does not outlive a check that
    // finds none or fails.
    m_offeredVersion = outcome.found ? outcome.version : QString();
    m_downloadButton->setEnabled(outcome.found && canVerifyUpdates());
    // Comes after the general status on purpose: it replaces "Complete" when a version exists but
    // this copy has no usable key.
    if (outcome.found && !canVerifyUpdates())
        setStatus(kStatusCannotVerify);
    m_checking = false;
}

bool UpdatesDialog::canVerifyUpdates() const
{
    // Tests only the length: a build without a usable key has an empty one. UpdateDownload repeats
    // the test before its first request.
    return m_updateKey.size() == kUpdatePublicKeyBytes;
}

// Clears the way, then launches the worker. The old file is removed rather than overwritten
// because Qt applies the owner-only permissions asked for by UpdateDownload only when it creates
// the file.
void UpdatesDialog::startDownload()
{
    // Remembered so that a refusal puts both buttons back as they were instead of enabling a
    // download that no check has allowed.
    const bool checkNowWasEnabled = m_checkNow->isEnabled();
    const bool downloadWasEnabled = m_downloadButton->isEnabled();
    m_checkNow->setEnabled(false);
    m_downloadButton->setEnabled(false);

    // A file still being written by a running download counts as one that
    // cannot be removed, on every platform alike.
    const QString installer = updateTmpFolder(programWide.dataFolder) + installerFileName();
    // A running download is tested first, so its half-written file is not touched.
    if (m_download || (QFile::exists(installer) && !QFile::remove(installer))) {
        setStatus(kStatusRemoveFailed);
        QMessageBox box(QMessageBox::Critical, programWide.productTitle, kRemoveFailedMessage, QMessageBox::Ok, this);
        box.exec();
        m_checkNow->setEnabled(checkNowWasEnabled);
        m_downloadButton->setEnabled(downloadWasEnabled);
        return;
    }

    DownloadSettings settings;
    settings.dataFolder = programWide.dataFolder;
    // The remaining settings, such as the timeouts and the size limit, keep the defaults of
    // DownloadSettings.
    settings.publicKey = m_updateKey;
    const QString address = endpoints::httpAddress(programWide.editionHost,
                                                   installerDownloadPath(*QRandomGenerator::global()));
    m_download = UpdateDownload::launch(address, installer, settings, *this, this);

    // The buttons work again while the download runs. Pressing Download then ends in the refusal
    // above, while a check may run beside it.
    m_checkNow->setEnabled(true);
    m_downloadButton->setEnabled(true);
}

void UpdatesDialog::setStatus(const QString& text)
{
    m_status->showMessage(text);
}

void UpdatesDialog::setDescription(const QStringList& lines)
{
    m_description = lines;
    // Set as plain text, so tags in a reply appear as typed.
    m_descriptionBox->setPlainText(lines.join(QLatin1Char('\n')));
}

void UpdatesDialog::showDownloadProgress(const QString& sizeText, const QString& percentText)
{
    m_size->setText(sizeText);
    m_percent->setText(percentText);
}

void UpdatesDialog::showDownloadFailed(const QString& status)
{
    setStatus(status);
}

// The last report of a download, after showDownloadFailed if it failed; that status is therefore
// left standing. The download button goes off either way, and a new check has to enable it again.
void UpdatesDialog::finishDownload(bool succeeded)
{
    m_checkNow->setEnabled(true);
    m_downloadButton->setEnabled(false);
    // The end of the one download this dialog runs at a time.
    m_download = nullptr;
    if (!succeeded)
        return;
    setStatus(kStatusInstalling);
    // By now the installer has been handed over, so the program is asked to end rather than ended
    // from inside this report.
    emit programEndRequested();
}

void UpdatesDialog::stopDownloadForGood()
{
    if (!m_download)
        return;
    // finishDownload sets m_download to null, so the wait and the delete work on a copy of the
    // pointer.
    UpdateDownload* download = m_download;
    // Detached before the wait, so the download is told to stop first and has no more reports to
    // deliver to a dialog that is going away. If five seconds are not enough, the object is not
    // deleted, because destroying a running QThread aborts the program.
    download->channel().detach();
    // The wait runs the reports the download is blocked on.
    if (download->channel().waitForEnd(*download, QDeadlineTimer(kDownloadEndBoundMs)))
        delete download;
    else
        logError(lcUpdates, QStringLiteral("The download did not end in time"));
}

} // namespace quorvel
