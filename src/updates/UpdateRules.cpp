/*
 * Holds the rules of the update check and download as functions without shared state: reading the
 * server's reply, building addresses and file names, judging redirects and formatting progress.
 * The three ways to interpret a reply end in the one that takes text, so they share one verdict.
 * Text from the server passes through displayable before it enters an outcome.
 */
#include "updates/UpdateRules.h"

#include "checking/Fetch.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace quorvel {

namespace {

const QString kVersionPrefix = QStringLiteral("Version: ");
const QString kNotesPrefix = QStringLiteral("Notes: ");
const QString kLineBreak = QStringLiteral("\r\n");

// Marks, embeddings, overrides and isolates that change the direction of
// the text around them.
bool isDirectionControl(char16_t c)
{
    // Tested by code because these are format characters, which the category tests in displayable
    // do not cover.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// A reply is shown as text: characters that would break, reorder or turn
// round the lines of the box (controls, line and paragraph separators,
// direction controls) are shown as the replacement character.
QString displayable(QString line)
{
    // Each character is replaced by exactly one other, so the length stays the same. A tab counts
    // as a control and is replaced too.
    for (QChar& c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || isDirectionControl(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return line;
}

// "Version: " and a version of digits and dots with an optional short
// suffix ("1.5.0", "2.0-beta1"), in any letter case, blanks around.
bool isVersionLine(const QString& line)
{
    // At least one blank must follow the colon, so "Version:1.5" does not match.
    static const QRegularExpression versionLine(
        QStringLiteral("^\\s*version: +[0-9]{1,9}(\\.[0-9]{1,9}){0,3}([-+~][0-9A-Za-z.]{1,20})?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return versionLine.match(line).hasMatch();
}

UpdateCheckOutcome unreachable()
{
    UpdateCheckOutcome outcome;
    outcome.description << kUnreachableLine;
    return outcome;
}

} // namespace

UpdateCheckOutcome interpretUpdateReply(const QString& reply, const QString& programVersion)
{
    // Only a carriage return with a line feed separates lines. With a bare line feed, "Version:
    // 1.5.0" and the notes stay one line, which fails the pattern and counts as unreachable.
    const QStringList lines = reply.split(kLineBreak);
    const QString first = lines.value(0);
    if (!isVersionLine(first))
        return unreachable();
    UpdateCheckOutcome outcome;
    outcome.reachable = true;
    // Found means different, not newer: "version: 1.4.0" in lower case passes the pattern but is
    // reported as found even to 1.4.0. The download applies the real ordering through
    // isNewerVersion.
    if (first == kVersionPrefix + programVersion) {
        outcome.description << kNoNewVersionLine;
        return outcome;
    }
    outcome.found = true;
    QString version = first;
    QString notes = lines.value(1);
    // remove changes version itself, so the description below gets it without the prefix as well.
    // Extra blanks remain there; only outcome.version is trimmed.
    outcome.version = displayable(version.remove(kVersionPrefix, Qt::CaseInsensitive)).trimmed();
    outcome.description << displayable(kNewVersionPrefix + version)
                        << displayable(notes.remove(kNotesPrefix, Qt::CaseInsensitive));
    return outcome;
}

UpdateCheckOutcome interpretUpdateReply(const FetchResult& reply, const QString& programVersion)
{
    return reply.succeeded() ? interpretUpdateReply(reply.body(), programVersion) : unreachable();
}

UpdateCheckOutcome interpretUpdateReplyBody(QByteArrayView body, const QString& programVersion)
{
    return interpretUpdateReply(textAnswer(body), programVersion);
}

QString updateCheckPath(QRandomGenerator& random)
{
    // bounded excludes its upper limit, so the sum runs from 0 to 546.
    qint64 n = random.bounded(50);
    n += random.bounded(100);
    n += random.bounded(200);
    n += random.bounded(200);
    return QStringLiteral("/updates.php?ABB=") + QString::number(n);
}

QString installerServerPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("/download/QuorvelAlert.exe");
#else
    return QStringLiteral("/download/QuorvelAlert.run");
#endif
}

QString installerFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("TH.exe");
#else
    return QStringLiteral("TH.run");
#endif
}

QString installerDownloadPath(QRandomGenerator& random)
{
    qint64 m = random.bounded(50);
    m += random.bounded(100);
    return installerServerPath() + QStringLiteral("?ABB=") + QString::number(m);
}

QUrl manifestAddressOf(const QUrl& installerAddress)
{
    QUrl manifest = installerAddress;
    // Only the path changes and the query stays: "/download/QuorvelAlert.exe?ABB=17" becomes
    // "/download/QuorvelAlert.exe.manifest?ABB=17".
    manifest.setPath(installerAddress.path() + QStringLiteral(".manifest"));
    return manifest;
}

QString updateTmpFolder(const QString& dataFolder)
{
    // Plain joining: dataFolder must already end in a separator, or "_tmp" becomes part of its
    // last name instead of a folder inside it.
    return dataFolder + QStringLiteral("_tmp/");
}

bool isFollowableRedirect(const QUrl& from, const QUrl& to)
{
    // The target must be absolute; a relative one has an empty scheme and is refused.
    const QString scheme = to.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    return scheme == QStringLiteral("http") && from.scheme().toLower() != QStringLiteral("https");
}

QString sizeLabelText(qint64 workMax, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // The first division is in integers and drops the partial KiB: 1500000 bytes give 1464, then
    // 1.4297, shown as "1.43 Mb" where the locale uses a point.
    return plain.toString(double(workMax / 1024) / 1024.0, 'f', 2) + QStringLiteral(" Mb");
}

QString percentAfterProgress(qint64 transferred, qint64 workMax, const QString& percent)
{
    // The zero total must be caught before the division. For the rounding, 1 of 8 bytes is 12.5
    // and gives "12", while 3 of 8 is 37.5 and gives "38".
    if (transferred == 0 || workMax == 0)
        return percent;
    // nearbyint rounds halves to the even neighbour in the default mode.
    return QString::number(qint64(std::nearbyint(double(transferred) / double(workMax) * 100.0)));
}

} // namespace quorvel
