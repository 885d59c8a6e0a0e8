// Any bytes as the downloaded feed archive: the extraction either refuses
// them with a reason and leaves no file, or writes the feed alone, within
// its cap.
#include "FuzzMain.h"
#include "categories/FeedArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quorvel;

namespace {
// Small caps keep every run quick; the rules are the same at any size.
constexpr qint64 kEntryCap = 1024 * 1024;

QTemporaryDir* workFolder()
{
    static QTemporaryDir folder; // lives for the whole run
    return &folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    if (!workFolder()->isValid())
        fuzz::fail("no work folder");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    const QString target = workFolder()->filePath(QStringLiteral("cats.xml"));
    ArchiveLimits limits;
    limits.maxEntryBytes = kEntryCap;
    const ArchiveExtraction result = extractFeedFile(archive, target, limits);
    const QFileInfo written(target);
    if (result.ok && (!written.isFile() || written.size() > kEntryCap))
        fuzz::fail("an accepted feed is missing or past its cap");
    if (!result.ok && (result.error.isEmpty() || written.exists()))
        fuzz::fail("a refused archive gives no reason or leaves a file");
    QFile::remove(target);
    if (!QDir(workFolder()->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        fuzz::fail("the extraction wrote more than the feed");
    return 0;
}
