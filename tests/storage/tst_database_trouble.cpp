// What the user reads when the database cannot be used or written, from what
// the file system says about its place.
#include "TempHome.h"
#include "storage/DatabaseTrouble.h"

#include <QTest>

using namespace quorvel;

namespace {

// The LL makes the product 64 bits wide; 50 GB would overflow an int.
constexpr qint64 kRoomy = 50LL * 1024 * 1024 * 1024;

// A sound place: the file and its folder there and writable, room enough.
DatabasePlace soundPlace()
{
    // Members not set here, such as the limit on the file's size, keep their defaults.
    DatabasePlace place;
    place.path = QStringLiteral("/home/ann/.local/share/Quorvel/QuorvelAlert/DB.mdb");
    place.fileExists = place.isFile = place.fileReadable = place.fileWritable = true;
    place.folderExists = place.folderWritable = true;
    place.bytesFree = kRoomy;
    place.fileBytes = 300 * 1024;
    return place;
}

} // namespace

// Each row takes the sound place, spoils one side of it and looks for a fragment in both texts:
// the one for the start-up and the one for a failed write.
class TestDatabaseTrouble : public QObject
{
    Q_OBJECT

private slots:
    void wordsForThePlace_data();
    void wordsForThePlace();
};

void TestDatabaseTrouble::wordsForThePlace_data()
{
    // The key that wordsForThePlace matches to spoil the place. It must be spelled alike in both
    // slots: a key without a branch leaves the place sound, which is how "sound" itself works.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("atStart"); // words of the start-up's box
    QTest::addColumn<QString>("onWrite"); // words of a check's notice
    QTest::newRow("nothing wrong that the place shows") << "sound"
                                                        << "cannot be opened (engine words)"
                                                        << "engine words";
    QTest::newRow("read-only file") << "read-only file"
                                    << "can only be read, not changed: the file"
                                    << "the database is read-only";
    // SQLite writes its journal or log beside the database, so a folder that takes no new files
    // stops changes even though the file itself is writable.
    QTest::newRow("read-only folder") << "read-only folder"
                                      << "its folder is read-only"
                                      << "the database is read-only";
    // The 12 kB are the 12 * 1024 free bytes set for this row, so the figure in the text must come
    // from the place.
    QTest::newRow("full disk") << "full"
                               << "the disk that holds it is full (12 kB free)"
                               << "the disk that holds the database is full (12 kB free)";
    QTest::newRow("file-size limit reached") << "limit"
                                             << "cannot grow"
                                             << "limit on the size of files";
    // The two texts may differ in what they blame: here the start-up names the missing right,
    // while the write text passes on the engine's words.
    QTest::newRow("no right to read") << "unreadable"
                                      << "you have no right to read it"
                                      << "engine words";
    QTest::newRow("missing, folder read-only") << "missing read-only"
                                               << "a new one cannot be made: its folder is read-only"
                                               << "engine words";
    QTest::newRow("missing, disk full") << "missing full"
                                        << "a new one cannot be made: the disk is full"
                                        << "the disk that holds the database is full";
    // The folder is marked missing and not writable at once, and the missing folder is what the
    // text must name.
    QTest::newRow("no folder") << "no folder"
                               << "its folder does not exist and cannot be made"
                               << "engine words";
    QTest::newRow("not a file") << "not a file"
                                << "is not a file but a folder, a pipe or a device"
                                << "engine words";
}

void TestDatabaseTrouble::wordsForThePlace()
{
    QFETCH(QString, what);
    QFETCH(QString, atStart);
    QFETCH(QString, onWrite);
    // Starts afresh from a sound place, so that the one thing changed below is the sole cause of
    // the words found.
    DatabasePlace place = soundPlace();
    if (what == QLatin1String("read-only file"))
        place.fileWritable = false;
    else if (what == QLatin1String("read-only folder"))
        place.folderWritable = false;
    else if (what == QLatin1String("full"))
        place.bytesFree = 12 * 1024;
    else if (what == QLatin1String("limit"))
        place.fileSizeLimit = place.fileBytes;
    else if (what == QLatin1String("unreadable"))
        place.fileReadable = false;
    else if (what == QLatin1String("missing read-only"))
        place.fileExists = place.isFile = place.folderWritable = false;
    else if (what == QLatin1String("missing full"))
        place.fileExists = place.isFile = false, place.bytesFree = 0;
    else if (what == QLatin1String("no folder"))
        place.fileExists = place.isFile = place.folderExists = place.folderWritable = false;
    else if (what == QLatin1String("not a file"))
        place.isFile = false;

    // The engine's message is a marker: a row that expects "engine words" shows that it gets
    // through when the place explains nothing.
    const QString start = databaseTroubleText(place, QStringLiteral("engine words"));
    // Looks for a fragment, so the rest of the sentence may be reworded freely.
    QVERIFY2(start.contains(atStart), qPrintable(start));
    // Where: the start-up names the file.
    QVERIFY2(start.contains(QStringLiteral("DB.mdb")), qPrintable(start));
    // The same place is asked again for the text of a failed write.
    const QString write = databaseWriteTrouble(place, QStringLiteral("engine words"));
    QVERIFY2(write.contains(onWrite), qPrintable(write));
}

QUORVEL_TEST_MAIN(TestDatabaseTrouble)
#include "tst_database_trouble.moc"
