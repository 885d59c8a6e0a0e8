/*
 * Checks how SettingsStore keeps typed values under backslash-separated key paths, and where its
 * file lies and who may read it. The store's location is static and so shared by all store
 * objects. Qt Test runs init() before each test function and each data row, which points that
 * location at a new temporary folder, so no row meets values left by another. Several tests write
 * through one short-lived store object and read through another, so a value has to outlive the
 * object that wrote it.
 */
#include "TempHome.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void keyPathsAndNamesIgnoreCase_data();
    void keyPathsAndNamesIgnoreCase();
    void integersAndStringsKeptApart();
    void textsKeptExactly_data();
    void textsKeptExactly();
    void valueNamesAndKeysKeptApart();
    void deleteValue();
    void keysExistOnceCreated();
    void relocatedStore();
    void fileIsOwnerOnly();

private:
    std::unique_ptr<QTemporaryDir> m_location;
};

void TestSettingsStore::init()
{
    // The new folder is created before the assignment deletes the previous one with its contents.
    // Until the next line runs, the store's location still names the deleted folder.
    m_location = std::make_unique<QTemporaryDir>();
    SettingsStore::setLocation(m_location->path());
}

void TestSettingsStore::cleanupTestCase()
{
    // Puts the store back at its default place, the one relocatedStore() looks at. Otherwise the
    // static location would go on naming a folder that m_location deletes along with the test
    // object.
    SettingsStore::setLocation(QString());
}

void TestSettingsStore::keyPathsAndNamesIgnoreCase_data()
{
    QTest::addColumn<QString>("readKey");
    QTest::addColumn<QString>("readName");
    // The rows read back one value, written as "alerts" under keys::kProgram. They pass only if
    // that constant names this path, apart from case and a closing backslash.
    QTest::newRow("as written") << "Software\\Quorvel\\Tallyhawk"
                                << "alerts";
    QTest::newRow("other case") << "SOFTWARE\\quorvel\\TALLYHAWK"
                                << "Alerts";
    QTest::newRow("trailing delimiter") << "Software\\Quorvel\\Tallyhawk\\"
                                        << "ALERTS";
}

void TestSettingsStore::keyPathsAndNamesIgnoreCase()
{
    QFETCH(QString, readKey);
    QFETCH(QString, readName);
    SettingsStore().writeString(keys::kProgram, QStringLiteral("alerts"), QStringLiteral("Chime"));
    QCOMPARE(SettingsStore().readString(readKey, readName), std::optional<QString>(QStringLiteral("Chime")));
    QVERIFY(SettingsStore().valueExists(readKey, readName));
    QVERIFY(SettingsStore().keyExists(readKey));
}

void TestSettingsStore::integersAndStringsKeptApart()
{
    SettingsStore store;
    store.writeInteger(keys::kProxy, QStringLiteral("number"), 8080);
    store.writeString(keys::kProxy, QStringLiteral("text"), QStringLiteral("8080"));
    QCOMPARE(store.readInteger(keys::kProxy, QStringLiteral("number")), std::optional<qint32>(8080));
    // A read of the wrong kind gives nullopt instead of converting: the integer 8080 is not handed
    // out as the text "8080", nor the text as a number.
    QCOMPARE(store.readString(keys::kProxy, QStringLiteral("number")), std::nullopt);
    QCOMPARE(store.readString(keys::kProxy, QStringLiteral("text")), std::optional<QString>(QStringLiteral("8080")));
    QCOMPARE(store.readInteger(keys::kProxy, QStringLiteral("text")), std::nullopt);

    // Writing the other kind replaces the value.
    store.writeInteger(keys::kProxy, QStringLiteral("text"), -5);
    QCOMPARE(store.readString(keys::kProxy, QStringLiteral("text")), std::nullopt);
    QCOMPARE(store.readInteger(keys::kProxy, QStringLiteral("text")), std::optional<qint32>(-5));
    // The lowest qint32, -2147483648, has no positive counterpart in 32 bits, so storing it by way
    // of its absolute value would fail here.
    store.writeInteger(keys::kProxy, QStringLiteral("big"), std::numeric_limits<qint32>::min());
    QCOMPARE(store.readInteger(keys::kProxy, QStringLiteral("big")),
             std::optional<qint32>(std::numeric_limits<qint32>::min()));
}

void TestSettingsStore::textsKeptExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("blanks around") << QStringLiteral("  proxy.example  ");
    // The INI format of QSettings marks encoded variants with a leading @. Text that merely looks
    // like one has to come back undecoded.
    QTest::newRow("looks like a variant") << QStringLiteral("@Variant(abc)");
    // Resembles the notation for integers in Windows .reg files, yet it was written as a string
    // and must be read as one.
    QTest::newRow("looks tagged") << QStringLiteral("dword:12");
    QTest::newRow("separators") << QStringLiteral("a;b,c=d/e\\f\"g\"");
    QTest::newRow("line break") << QStringLiteral("one\r\ntwo");
    QTest::newRow("accents") << QStringLiteral("Zürich café");
}

void TestSettingsStore::textsKeptExactly()
{
    QFETCH(QString, text);
    SettingsStore().writeString(keys::kProxy, QStringLiteral("proxyserv"), text);
    const auto read = SettingsStore().readString(keys::kProxy, QStringLiteral("proxyserv"));
    // QVERIFY leaves the function when it fails, so an empty optional is not dereferenced below.
    // For the empty row it also shows that an empty text counts as stored, while a missing value
    // reads as nullopt.
    QVERIFY(read.has_value());
    QCOMPARE(*read, text);
}

void TestSettingsStore::valueNamesAndKeysKeptApart()
{
    SettingsStore store;
    // Name "a/b" in the program key and name "b" in its subkey "a" would meet in one place if key
    // and name were simply joined with a slash. All four values are written before the first is
    // read, so that one overwriting another would show.
    store.writeString(keys::kProgram, QStringLiteral("a/b"), QStringLiteral("slash"));
    store.writeString(keys::kProgram, QStringLiteral("a"), QStringLiteral("plain"));
    store.writeString(keys::kProgram + QStringLiteral("\\a"), QStringLiteral("b"), QStringLiteral("subkey"));
    store.writeString(keys::kProxy, QStringLiteral("a"), QStringLiteral("other key"));
    QCOMPARE(store.readString(keys::kProgram, QStringLiteral("a/b")), std::optional<QString>(QStringLiteral("slash")));
    QCOMPARE(store.readString(keys::kProgram, QStringLiteral("a")), std::optional<QString>(QStringLiteral("plain")));
    QCOMPARE(store.readString(keys::kProgram + QStringLiteral("\\a"), QStringLiteral("b")),
             std::optional<QString>(QStringLiteral("subkey")));
    QCOMPARE(store.readString(keys::kProxy, QStringLiteral("a")), std::optional<QString>(QStringLiteral("other key")));
}

void TestSettingsStore::deleteValue()
{
    SettingsStore store;
    store.writeString(keys::kProgram, QStringLiteral("dlcats"), QStringLiteral("01/02/2024"));
    store.writeString(keys::kProgram, QStringLiteral("alerts"), QStringLiteral("Bell"));
    // Deleting ignores case as reading does. The result tells whether there was a value to remove,
    // which is why the second call, for the same name, must give false.
    QVERIFY(store.deleteValue(keys::kProgram, QStringLiteral("DLCATS")));
    QVERIFY(!store.valueExists(keys::kProgram, QStringLiteral("dlcats")));
    QVERIFY(!store.deleteValue(keys::kProgram, QStringLiteral("dlcats")));
    QVERIFY(store.keyExists(keys::kProgram));
    QCOMPARE(store.readString(keys::kProgram, QStringLiteral("alerts")),
             std::optional<QString>(QStringLiteral("Bell")));
}

void TestSettingsStore::keysExistOnceCreated()
{
    SettingsStore store;
    QVERIFY(!store.keyExists(keys::kRun));
    QVERIFY(!store.valueExists(keys::kRun, QStringLiteral("Quorvel")));
    // A key can exist with no value in it, so the store has to record the key itself: keyExists()
    // turns true here while valueExists() stays false.
    store.createKey(keys::kRun);
    QVERIFY(store.keyExists(keys::kRun));
    QVERIFY(!store.valueExists(keys::kRun, QStringLiteral("Quorvel")));
}

void TestSettingsStore::relocatedStore()
{
    SettingsStore().writeString(keys::kProgram, QStringLiteral("alerts"), QStringLiteral("here"));
    // absolutePath() of a QFileInfo is the folder holding the file, so the file must lie directly
    // in the location and not in a subfolder.
    QCOMPARE(QFileInfo(SettingsStore::filePath()).absolutePath(), QDir(m_location->path()).absolutePath());
    QVERIFY(QFileInfo::exists(SettingsStore::filePath()));

    QTemporaryDir elsewhere;
    // Moving the location carries nothing over: the new place starts without the value written
    // above.
    SettingsStore::setLocation(elsewhere.path());
    QVERIFY(!SettingsStore().valueExists(keys::kProgram, QStringLiteral("alerts")));

    SettingsStore::setLocation(QString());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(SettingsStore::filePath().startsWith(config + QLatin1Char('/')));
    QVERIFY(!SettingsStore().valueExists(keys::kProgram, QStringLiteral("alerts")));

    // Going back finds the value again, so moving away left the first file untouched. It also
    // takes the location off the default place before the test ends.
    SettingsStore::setLocation(m_location->path());
    QCOMPARE(SettingsStore().readString(keys::kProgram, QStringLiteral("alerts")),
             std::optional<QString>(QStringLiteral("here")));
}

void TestSettingsStore::fileIsOwnerOnly()
{
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther;
    // The forward command, token and all, is one of its values.
    SettingsStore().writeString(keys::kProgram, QStringLiteral("ForwardCommand"), QStringLiteral("tell --token s3"));
    QFile file(SettingsStore::filePath());
    QVERIFY(!(file.permissions() & others));
    // Compared with the whole mask, because a plain test for non-zero would pass with just one of
    // the two owner bits set.
    QVERIFY((file.permissions() & kOwnerOnly) == kOwnerOnly);

    // A store an older version left readable is tightened at the next write.
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Writes an unrelated value, so the tightening has to come with the write itself. The last
    // check shows that the text stored earlier survives it.
    SettingsStore().writeInteger(keys::kProgram, QStringLiteral("n"), 1);
    QVERIFY(!(QFile(SettingsStore::filePath()).permissions() & others));
    QCOMPARE(SettingsStore().readString(keys::kProgram, QStringLiteral("ForwardCommand")),
             std::optional<QString>(QStringLiteral("tell --token s3")));
}

QUORVEL_TEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
