#pragma once

#include "base/ProgramVersion.h"
#include "net/FetchResult.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

class QLocale;
class QRandomGenerator;
class QUrl;

namespace quorvel {

// Texts of the update check and download, as the dialog shows them.
inline const QString kStatusChecking = QStringLiteral("Checking for new version");
inline const QString kStatusUnreachable = QStringLiteral("Error - unable to connect");
inline const QString kStatusDisplaying = QStringLiteral("Displaying version info");
inline const QString kStatusComplete = QStringLiteral("Complete");
inline const QString kStatusDownloadFailed = QStringLiteral("Error trying to download file..");
inline const QString kStatusRemoveFailed = QStringLiteral("Error removing temp file.");
inline const QString kStatusInstalling = QStringLiteral("Download complete, installing...");
inline const QString kStatusUnverified = QStringLiteral("Download refused: the update could not be verified");
inline const QString kStatusNoUpdateKey = QStringLiteral("Download refused: this copy has no key to verify updates");
inline const QString kStatusCannotVerify = QStringLiteral(
    "This copy cannot verify updates: get the new version from the website");
inline const QString kUnreachableLine = QStringLiteral("Unable to access server. Please try again");
inline const QString kNewVersionPrefix = QStringLiteral("New version found: ");
inline const QString kNoNewVersionLine = QStringLiteral("No new version found");

// What one update check found.
struct UpdateCheckOutcome
{
    bool reachable = false; // the server answered
    bool found = false; // a version other than ours is offered
    QString version; // the version offered, when found
    QStringList description; // lines for the description box, plain text
};

// Reads the text of the update reply. A first line that is not "Version: "
// and a version (any letter case, blanks around) is no answer of the update
// server: a portal's page, say. Then the server counts as unreachable. The
// first line must equal "Version: " + programVersion exactly; any other
// version is a new one. A reply of one line is a new version with empty
// notes.
UpdateCheckOutcome interpretUpdateReply(const QString& reply, const QString& programVersion = kProgramVersion);

// The same for the fetch's result: a failed fetch leaves the server
// unreachable.
UpdateCheckOutcome interpretUpdateReply(const FetchResult& reply, const QString& programVersion = kProgramVersion);

// The same over the raw body as it came off the wire: any bytes at all,
// decoded and normalised as the fetch does it.
UpdateCheckOutcome interpretUpdateReplyBody(QByteArrayView body, const QString& programVersion = kProgramVersion);

// "/updates.php?ABB=n", n the sum of four draws (0-49, 0-99, 0-199, 0-199):
// it only makes each request's address differ.
QString updateCheckPath(QRandomGenerator& random);

// The platform's installer on the edition host and in the temporary folder.
QString installerServerPath();
QString installerFileName();

// The installer's address with "?ABB=m", m the sum of two draws (0-49, 0-99).
QString installerDownloadPath(QRandomGenerator& random);

// The installer's signed manifest lies beside it: its path + ".manifest".
QUrl manifestAddressOf(const QUrl& installerAddress);

// The data folder's "_tmp" folder, ending in a separator.
QString updateTmpFolder(const QString& dataFolder);

// Whether a redirect of the download may be followed: to any host, but only
// over http or https and never from https down to http.
bool isFollowableRedirect(const QUrl& from, const QUrl& to);

// The size label: the announced size in whole KiB, shown in MiB with two
// decimals and the locale's decimal separator, then " Mb".
QString sizeLabelText(qint64 workMax, const QLocale& locale);

// The percent (without "%") after `transferred` of `workMax` bytes: rounded
// to the nearest whole number, halves to the even one. Unchanged while
// nothing has arrived or no total was announced.
QString percentAfterProgress(qint64 transferred, qint64 workMax, const QString& percent);

} // namespace quorvel
