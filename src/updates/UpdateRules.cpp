#include "updates/UpdateRules.h"

#include "checking/Fetch.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>

namespace quorvel {

namespace {

const QString kVersionPrefix = QStringLiteral("Version: ");
const QString kNotesPrefix = QStringLiteral("Notes: ");
const QString kLineBreak = QStringLiteral("\r\n");

// A reply is shown as text: characters that would break or reorder the
// lines of the box (controls, line and paragraph separators) are shown as
// the replacement character.
QString Displayable(QString line)
{
    for (QChar& c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QChar::ReplacementCharacter;
    }
    return line;
}

} // namespace

UpdateCheckOutcome InterpretUpdateReply(const QString& reply, const QString& programVersion)
{
    UpdateCheckOutcome outcome;
    const QStringList lines = reply.split(kLineBreak);
    const QString first = lines.value(0);
    if (first.trimmed() == kFetchError) {
        outcome.description << kUnreachableLine;
        return outcome;
    }
    outcome.reachable = true;
    if (first == kVersionPrefix + programVersion) {
        outcome.description << kNoNewVersionLine;
        return outcome;
    }
    outcome.found = true;
    QString version = first;
    QString notes = lines.value(1);
    outcome.description << Displayable(kNewVersionPrefix + version.remove(kVersionPrefix, Qt::CaseInsensitive))
                        << Displayable(notes.remove(kNotesPrefix, Qt::CaseInsensitive));
    return outcome;
}

UpdateCheckOutcome InterpretUpdateReplyBody(QByteArrayView body, const QString& programVersion)
{
    const QString text = NormaliseFetchedText(QString::fromUtf8(body));
    return InterpretUpdateReply(text.isEmpty() ? kFetchError : text, programVersion);
}

QString UpdateCheckPath(QRandomGenerator& random)
{
    qint64 n = random.bounded(50);
    n += random.bounded(100);
    n += random.bounded(200);
    n += random.bounded(200);
    return QStringLiteral("/updates.php?ABB=") + QString::number(n);
}

QString InstallerServerPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("/download/QuorvelAlert.exe");
#else
    return QStringLiteral("/download/QuorvelAlert.run");
#endif
}

QString InstallerFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("TH.exe");
#else
    return QStringLiteral("TH.run");
#endif
}

QString InstallerDownloadPath(QRandomGenerator& random)
{
    qint64 m = random.bounded(50);
    m += random.bounded(100);
    return InstallerServerPath() + QStringLiteral("?ABB=") + QString::number(m);
}

QUrl SignatureAddressOf(const QUrl& installerAddress)
{
    QUrl signature = installerAddress;
    signature.setPath(installerAddress.path() + QStringLiteral(".sig"));
    return signature;
}

QString UpdateTmpFolder(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("_tmp/");
}

bool IsFollowableRedirect(const QUrl& from, const QUrl& to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    return scheme == QStringLiteral("http") && from.scheme().toLower() != QStringLiteral("https");
}

QString SizeLabelText(qint64 workMax, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(double(workMax / 1024) / 1024.0, 'f', 2) + QStringLiteral(" Mb");
}

QString PercentAfterProgress(qint64 transferred, qint64 workMax, const QString& percent)
{
    if (transferred == 0 || workMax == 0)
        return percent;
    // nearbyint rounds halves to the even neighbour in the default mode.
    return QString::number(qint64(std::nearbyint(double(transferred) / double(workMax) * 100.0)));
}

} // namespace quorvel
