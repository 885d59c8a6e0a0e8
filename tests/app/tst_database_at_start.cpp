// The start-up against the places a user's database really ends up in: a
// read-only or full disk (a small file system of the test's own), a folder
// that cannot be made, something at the name that is no file. Each is told
// in plain words, with where, and the database is left as it was.
#include "PrivateMounts.h"
#include "TempHome.h"
#include "app/Startup.h"
#include "storage/Database.h"
#include "storage/InstanceLock.h"
#include "storage/Template.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace quorvel;

namespace {

bool g_privateMounts = false;

// A FIFO or a folder reads as nothing.
QByteArray contentsOf(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A database of the program's with one alert in it, closed.
bool writeDatabase(const QString& path)
{
    if (!writeResourceToFile(path, kTemplateResource))
        return false;
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(path);
        written = db.open() && QSqlQuery(db).exec(QStringLiteral("INSERT INTO alerts (name) VALUES ('lamps')"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    return written;
}

// Fills the disk of the folder to the last byte.
void fillDisk(const QString& folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) { }
    // What a whole block no longer fits in.
    while (filler.write("f", 1) == 1 && filler.flush()) { }
}

} // namespace

class TestDatabaseAtStart : public QObject
{
    Q_OBJECT

private slots:
    void toldInPlainWords_data();
    void toldInPlainWords();
};

void TestDatabaseAtStart::toldInPlainWords_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QString>("told");
    QTest::newRow("data folder below a file")
        << "folder below a file" << false << "its folder does not exist and cannot be made";
    QTest::newRow("a FIFO at the database's name") << "fifo" << false << "is not a file";
    QTest::newRow("a folder at the database's name") << "folder" << false << "is not a file";
    QTest::newRow("read-only disk, no database") << "read-only disk" << false << "its folder is read-only";
    QTest::newRow("read-only disk with the database") << "read-only disk" << true << "can only be read, not changed";
    QTest::newRow("full disk, no database") << "full disk" << false << "the disk is full";
    QTest::newRow("full disk with the database") << "full disk" << true << "the disk that holds it is full";
    QTest::newRow("read-only file") << "read-only file" << true << "can only be read, not changed";
    QTest::newRow("a file the user may not read") << "unreadable file" << true << "you have no right to read it";
}

void TestDatabaseAtStart::toldInPlainWords()
{
    QFETCH(QString, place);
    QFETCH(bool, withDatabase);
    QFETCH(QString, told);
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const bool onDisk = place.endsWith(QLatin1String("disk"));
    if (onDisk) {
        if (!g_privateMounts)
            QSKIP("No mounts of its own here: a small or read-only disk cannot be made");
        // A disk too small for anything but a database of the template's size.
        QVERIFY(test::mountScratchDisk(folder, 512 * 1024));
    }
    const auto unmount = qScopeGuard([&] {
        if (onDisk)
            test::unmountScratchDisk(folder);
    });
    if (place == QLatin1String("folder below a file")) {
        QFile blocker(root.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder = blocker.fileName() + QStringLiteral("/data");
    }
    folder += QLatin1Char('/');
    const QString database = folder + QStringLiteral("DB.mdb");
    if (withDatabase)
        QVERIFY(writeDatabase(database));
    if (place == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(database).constData(), 0600) == 0);
    else if (place == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(database));
    else if (place == QLatin1String("read-only disk"))
        QVERIFY(test::makeReadOnly(QDir::cleanPath(folder)));
    else if (place == QLatin1String("full disk"))
        fillDisk(folder);
    else if (place == QLatin1String("read-only file") || place == QLatin1String("unreadable file")) {
        QVERIFY(QFile::setPermissions(database, place == QLatin1String("read-only file") ? QFileDevice::ReadOwner
                                                                                         : QFileDevice::Permissions()));
        QFile probe(database);
        if (probe.open(place == QLatin1String("read-only file") ? QIODevice::ReadWrite : QIODevice::ReadOnly))
            QSKIP("This process may write and read whatever the rights say");
    }
    const QByteArray before = contentsOf(database);
    const QStringList filesBefore = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    QElapsedTimer took;
    took.start();
    InstanceLock lock(folder, std::chrono::milliseconds(0));
    QString error;
    QVERIFY(!openDatabaseAtStart(folder, lock, &error));
    QVERIFY(took.elapsed() < 10000);
    QVERIFY2(error.contains(told) && error.contains(QDir::toNativeSeparators(database)), qPrintable(error));
    // The engine's words say nothing to a user.
    QVERIFY2(!error.contains(QLatin1String("Unable to")), qPrintable(error));
    QVERIFY(!database::isOpen());
    // Left as it was, and nothing set aside or made beside it but the locks.
    QCOMPARE(contentsOf(database), before);
    QStringList filesAfter = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    filesAfter.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lock")); });
    QCOMPARE(filesAfter, filesBefore);
    QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int main(int argc, char** argv)
{
    // While the process has one thread.
    g_privateMounts = quorvel::test::enterPrivateMounts();
    quorvel::test::TempHome home;
    QCoreApplication app(argc, argv);
    TestDatabaseAtStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_at_start.moc"
