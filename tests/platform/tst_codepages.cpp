#include "platform/CodePages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mman.h>

using namespace quorvel;

namespace {

constexpr qsizetype kFileSize = 64 * 4096;

// Resident kilobytes of the mapping that starts at `address`.
qint64 residentKb(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray start = QByteArray::number(quintptr(address), 16) + '-';
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // A mapping's first line starts with its range; its fields with "Name:".
        const bool header = !line.isEmpty() && !line.split(' ').constFirst().endsWith(':');
        if (header)
            inside = line.startsWith(start);
        else if (inside && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray pattern()
{
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

// A file of the pattern in the folder, as a library stands in it.
QString patternFile(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pattern()) != kFileSize)
        return QString();
    return path;
}

// A file mapped as a library's code is: private, readable and executable.
struct CodeMapping
{
    explicit CodeMapping(const QString& path, int protection)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        void* mapped = mmap(nullptr, size_t(kFileSize), protection, MAP_PRIVATE, file.handle(), 0);
        if (mapped != MAP_FAILED)
            address = static_cast<char*>(mapped);
    }
    ~CodeMapping()
    {
        if (address)
            munmap(address, size_t(kFileSize));
    }
    CodeMapping(const CodeMapping&) = delete;
    CodeMapping& operator=(const CodeMapping&) = delete;

    // Reads every page, so all of them are resident.
    QByteArray contents() const { return QByteArray(address, kFileSize); }

    char* address = nullptr;
};

} // namespace

class TestCodePages : public QObject
{
    Q_OBJECT
private slots:
    void trimsOnlyTheNamedCodeAndKeepsItsBytes_data();
    void trimsOnlyTheNamedCodeAndKeepsItsBytes();
    void leavesChangedMappingsAlone_data();
    void leavesChangedMappingsAlone();
};

void TestCodePages::trimsOnlyTheNamedCodeAndKeepsItsBytes_data()
{
    QTest::addColumn<int>("protection");
    QTest::newRow("code") << int(PROT_READ | PROT_EXEC);
    QTest::newRow("read-only table") << int(PROT_READ);
}

void TestCodePages::trimsOnlyTheNamedCodeAndKeepsItsBytes()
{
    QFETCH(int, protection);
    QTemporaryDir folder;
    const QString named = patternFile(folder, QStringLiteral("libEngineStandIn.so"));
    const QString other = patternFile(folder, QStringLiteral("libOther.so"));
    QVERIFY(!named.isEmpty() && !other.isEmpty());
    const CodeMapping code(named, protection);
    const CodeMapping otherCode(other, protection);
    QVERIFY(code.address && otherCode.address);
    QCOMPARE(code.contents(), pattern());
    QCOMPARE(otherCode.contents(), pattern());
    QCOMPARE(residentKb(code.address), kFileSize / 1024);

    QCOMPARE(trimCodePages(QStringLiteral("EngineStandIn")), 1);
    QCOMPARE(residentKb(code.address), 0);
    QCOMPARE(residentKb(otherCode.address), kFileSize / 1024);
    // The code reads back whole from its file.
    QCOMPARE(code.contents(), pattern());
    QCOMPARE(residentKb(code.address), kFileSize / 1024);
}

void TestCodePages::leavesChangedMappingsAlone_data()
{
    QTest::addColumn<bool>("madeReadOnly");
    // A private writable mapping holds changes the file does not.
    QTest::newRow("writable data") << false;
    // As the loader treats a library's relocated tables: written once, then
    // made read-only. Their pages are no longer the file's either.
    QTest::newRow("relocated table") << true;
}

void TestCodePages::leavesChangedMappingsAlone()
{
    QFETCH(bool, madeReadOnly);
    QTemporaryDir folder;
    const QString path = patternFile(folder, QStringLiteral("libEngineStandIn.so"));
    QVERIFY(!path.isEmpty());
    const CodeMapping mapping(path, PROT_READ | PROT_WRITE);
    QVERIFY(mapping.address);
    mapping.address[4096] = char(0x5a);
    if (madeReadOnly)
        QCOMPARE(mprotect(mapping.address, size_t(kFileSize), PROT_READ), 0);
    QCOMPARE(trimCodePages(QStringLiteral("EngineStandIn")), 0);
    QCOMPARE(mapping.address[4096], char(0x5a));
    QVERIFY(residentKb(mapping.address) > 0);
    QCOMPARE(trimCodePages(QString()), 0);
}

QTEST_GUILESS_MAIN(TestCodePages)
#include "tst_codepages.moc"
