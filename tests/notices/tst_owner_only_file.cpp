// The forward-address file holds a secret: whatever stands at its name, it is
// read only when it is a plain file, never followed through a link to another
// file to be read or re-permissioned, and a FIFO never holds the program.
#include "TempHome.h"
#include "notices/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <sys/stat.h>

using namespace quorvel;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kReadableByAll = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QByteArray kSecret = QByteArrayLiteral("https://hooks.example/T0/B0/s3cret");
const QByteArray kOther = QByteArrayLiteral("the text of another file\n");

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.setPermissions(permissions);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Own rights only: what a QFile reports adds the "user" ones.
QFileDevice::Permissions rightsOf(const QString& path)
{
    return QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

class TestOwnerOnlyFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsOnlyAPlainFile_data();
    void readsOnlyAPlainFile();
    void writingReplacesWhatStandsThere_data();
    void writingReplacesWhatStandsThere();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_name; // where the address file stands
    QString m_other; // a file of the user's that is not the address file
};

void TestOwnerOnlyFile::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_name = m_folder->filePath(QStringLiteral("forward-address"));
    m_other = m_folder->filePath(QStringLiteral("other.txt"));
    QVERIFY(writeFile(m_other, kOther, kReadableByAll));
}

void TestOwnerOnlyFile::readsOnlyAPlainFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("missing") << "missing" << QByteArray();
    QTest::newRow("owner-only file") << "owner-only" << kSecret;
    QTest::newRow("file others may read: tightened") << "loose" << kSecret;
    QTest::newRow("link to another file") << "link to file" << QByteArray();
    QTest::newRow("link to nothing") << "dangling link" << QByteArray();
    QTest::newRow("FIFO") << "fifo" << QByteArray();
    QTest::newRow("link to a FIFO") << "link to fifo" << QByteArray();
    QTest::newRow("link to /dev/zero") << "link to device" << QByteArray();
    QTest::newRow("folder") << "folder" << QByteArray();
}

void TestOwnerOnlyFile::readsOnlyAPlainFile()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, read);
    const QString fifo = m_folder->filePath(QStringLiteral("pipe"));
    const auto makeFifo = [&] { return ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0; };
    if (what == QLatin1String("owner-only"))
        QVERIFY(writeFile(m_name, kSecret, kOwnerOnly));
    else if (what == QLatin1String("loose"))
        QVERIFY(writeFile(m_name, kSecret, kReadableByAll));
    else if (what == QLatin1String("link to file"))
        QVERIFY(QFile::link(m_other, m_name));
    else if (what == QLatin1String("dangling link"))
        QVERIFY(QFile::link(m_folder->filePath(QStringLiteral("gone")), m_name));
    else if (what == QLatin1String("fifo"))
        QVERIFY(makeFifo() && QFile::rename(fifo, m_name));
    else if (what == QLatin1String("link to fifo"))
        QVERIFY(makeFifo() && QFile::link(fifo, m_name));
    else if (what == QLatin1String("link to device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), m_name));
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(m_name));

    auto reading = std::async(std::launch::async, [this] { return readOwnerOnlyFile(m_name, 8 * 1024); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the reader go before failing: a writer ends its wait.
        QFile writer(what.contains(QLatin1String("link")) ? fifo : m_name);
        writer.open(QIODevice::WriteOnly);
        QFAIL("reading waited for a writer");
    }
    QCOMPARE(reading.get().toUtf8(), read);
    if (!read.isEmpty())
        QCOMPARE(rightsOf(m_name), kOwnerOnly);
    // Another file is never read for it, nor its rights changed.
    QCOMPARE(contentsOf(m_other), kOther);
    QCOMPARE(rightsOf(m_other), kReadableByAll);
}

void TestOwnerOnlyFile::writingReplacesWhatStandsThere_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("an older address") << "file";
    QTest::newRow("a link to another file") << "link";
}

// The address is written into a file of its own at the name; a link there is
// replaced, its target left as it was.
void TestOwnerOnlyFile::writingReplacesWhatStandsThere()
{
    QFETCH(QString, what);
    if (what == QLatin1String("file"))
        QVERIFY(writeFile(m_name, QByteArrayLiteral("https://old.example/"), kReadableByAll));
    else if (what == QLatin1String("link"))
        QVERIFY(QFile::link(m_other, m_name));

    QVERIFY(writeOwnerOnlyFile(m_name, QString::fromUtf8(kSecret)));
    QVERIFY(!QFileInfo(m_name).isSymLink());
    QCOMPARE(contentsOf(m_name), kSecret);
    QCOMPARE(rightsOf(m_name), kOwnerOnly);
    QCOMPARE(readOwnerOnlyFile(m_name, 8 * 1024).toUtf8(), kSecret);
    QCOMPARE(contentsOf(m_other), kOther);
    QCOMPARE(rightsOf(m_other), kReadableByAll);
    // Only the two files: no temporary file left beside them.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

QUORVEL_TEST_MAIN(TestOwnerOnlyFile)
#include "tst_owner_only_file.moc"
