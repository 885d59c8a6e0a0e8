/*
 * Checks replacing one file by another under its name, and syncing files and folders to disk. Each
 * test works in its own temporary folder, with small helpers that write and read whole files.
 * Failures must come back as false, with the path in the error text where one is asked for.
 */
#include "TempHome.h"
#include "platform/FileSync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// True only if all bytes were accepted. The QFile is closed, and so flushed, when the function
// returns, so the next call sees the full contents.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives the same empty result as an empty one, so the tests compare with
// contents that are not empty.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFileSync : public QObject
{
    Q_OBJECT

private slots:
    void replaceTakesTheNameOverAnExistingFile();
    void replaceIntoAFreeName();
    void failedReplaceLeavesTargetAlone();
    void syncReportsWhatItCannotReach();
};

void TestFileSync::replaceTakesTheNameOverAnExistingFile()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("new.tmp"));
    const QString target = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(source, "new contents"));
    // The old contents are longer so that a replace which merely wrote over them would leave a
    // tail behind.
    QVERIFY(writeFile(target, "old contents, longer than the new"));
    // Syncing comes before the replace, so that the target's name does not pass to a file whose
    // contents are not yet on disk.
    QVERIFY(syncFile(source));

    QString error;
    QVERIFY2(replaceFile(source, target, &error), qPrintable(error));
    QCOMPARE(contentsOf(target), QByteArray("new contents"));
    QVERIFY(!QFile::exists(source));
    // Nothing else may be left in the folder, such as a backup of the old file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.bin")});
}

void TestFileSync::replaceIntoAFreeName()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a name with blanks"));
    QVERIFY(writeFile(source, "x"));
    // The error argument can be left out.
    QVERIFY(replaceFile(source, dir.filePath(QStringLiteral("b"))));
    QCOMPARE(contentsOf(dir.filePath(QStringLiteral("b"))), QByteArray("x"));
}

void TestFileSync::failedReplaceLeavesTargetAlone()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(target, "kept"));
    QString error;
    QVERIFY(!replaceFile(dir.filePath(QStringLiteral("missing")), target, &error));
    QVERIFY(error.contains(QStringLiteral("missing")));
    QCOMPARE(contentsOf(target), QByteArray("kept"));
}

void TestFileSync::syncReportsWhatItCannotReach()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!syncFile(dir.filePath(QStringLiteral("missing")), &error));
    QVERIFY(error.contains(QStringLiteral("missing")));
    QVERIFY(syncFolder(dir.path()));
#ifndef Q_OS_WIN
    QVERIFY(!syncFolder(dir.filePath(QStringLiteral("no folder"))));
#endif
}

QUORVEL_TEST_MAIN(TestFileSync)
#include "tst_filesync.moc"
