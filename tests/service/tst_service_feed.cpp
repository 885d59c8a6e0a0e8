// The category tree and the zipped feed the import reads.
#include "CategoryFeed.h"
#include "CategoryTree.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QBuffer>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>
#include <quazip.h>
#include <quazipfile.h>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// The reference stays valid after the return because the list is a function-local static, built on
// the first call. feedIsAZipHoldingTheListing also checks that a record has 12 keys, so finding
// these 12 names in it proves that it holds them and nothing else.
const QStringList& twelveNames()
{
    static const QStringList names = {QStringLiteral("BestOfferEnabled"),
                                      QStringLiteral("AutoPayEnabled"),
                                      QStringLiteral("CategoryID"),
                                      QStringLiteral("CategoryLevel"),
                                      QStringLiteral("CategoryName"),
                                      QStringLiteral("CategoryParentID"),
                                      QStringLiteral("Expired"),
                                      QStringLiteral("IntlAutosFixedCat"),
                                      QStringLiteral("Virtual"),
                                      QStringLiteral("LeafCategory"),
                                      QStringLiteral("ORPA"),
                                      QStringLiteral("LSD")};
    return names;
}

// Every entry of the archive: name -> contents.
QMap<QString, QByteArray> unzip(const QByteArray& archive)
{
    QMap<QString, QByteArray> entries;
    QBuffer buffer;
    buffer.setData(archive);
    QuaZip zip(&buffer);
    // An archive that cannot be opened gives an empty map, so the caller's comparison of entry
    // names fails instead of this helper.
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // The file object reads the archive's current entry, so it is made anew in the loop and is
        // gone before goToNextFile moves on.
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly))
            entries.insert(zip.getCurrentFileName(), file.readAll());
    }
    return entries;
}

// Reads the feed as the import does: the root's fifth child element is the
// list; each of its elements gives a record of the twelve named children.
QList<QMap<QString, QString>> readFeed(const QByteArray& xml, QString* rootFifthName)
{
    QList<QMap<QString, QString>> records;
    QXmlStreamReader reader(xml);
    // Counts the open elements: the root is 1, its children 2, the elements of the list 3 and
    // their named fields 4.
    int depth = 0;
    int rootChild = 0;
    bool inList = false;
    QMap<QString, QString> record;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // The counter grows only when depth is 2, because && stops early; elements nested
            // deeper do not shift which child is the fifth.
            if (depth == 2 && ++rootChild == 5) {
                inList = true;
                *rootFifthName = reader.name().toString();
            } else if (inList && depth == 3) {
                // Emptied at the start of a record, so a field missing from this one cannot be
                // filled by the value of the one before.
                record.clear();
            } else if (inList && depth == 4) {
                record.insert(reader.name().toString(), reader.readElementText());
                // readElementText has already consumed the field's end tag, so the EndElement
                // branch below never sees it. Without this step depth would stay at 4 after the
                // first field, and the second would be counted as 5 and missed.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The end tag is judged before depth goes down, so 3 still means the record being
            // closed.
            if (inList && depth == 3)
                records.append(record);
            if (depth == 2)
                inList = false;
            --depth;
        }
    }
    // atEnd is also true after a parse error, so the loop ends quietly on broken XML. Aborting
    // here keeps a partly read list from passing as a short one.
    if (reader.hasError())
        qFatal("feed is not well-formed: %s", qPrintable(reader.errorString()));
    return records;
}

} // namespace

// The generated trees are checked for structure and repeatability, a small fixed tree for its
// lookups, and the archive by unzipping it and reading it back through readFeed.
class CategoryFeedTest : public QObject
{
    Q_OBJECT

private slots:
    void generatedTreeIsSound_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("fewest") << 30;
        QTest::newRow("small") << 500;
        QTest::newRow("default size") << 20000;
    }

    // Works in passes: the first gathers the ids and counts the children, and the later ones check
    // parents and leaves against the whole tree, so the order of the categories does not matter
    // here.
    void generatedTreeIsSound()
    {
        QFETCH(int, count);
        const CategoryTree tree = CategoryTree::generate(7, count, 6);
        QCOMPARE(tree.all().size(), count);
        QSet<int> ids;
        QHash<int, int> children;
        int deepest = 0;
        for (const Category& c : tree.all()) {
            QVERIFY2(!ids.contains(c.id), "ids are unique");
            ids.insert(c.id);
            QVERIFY(QString::number(c.id).size() <= 10);
            QVERIFY(!c.name.isEmpty() && c.name.size() <= 75);
            deepest = std::max(deepest, c.level);
            // A top-level category names itself as its parent. Counting that would make it its own
            // child, and the leaf check below would fail for one with nothing under it.
            if (c.parentId != c.id)
                ++children[c.parentId];
        }
        for (const Category& c : tree.all()) {
            if (c.level == 1) {
                QCOMPARE(c.parentId, c.id);
                continue;
            }
            const Category* parent = tree.find(c.parentId);
            QVERIFY2(parent, "every parent exists");
            QCOMPARE(c.level, parent->level + 1);
            // Tested both ways, so an isWithin that ignored direction would fail.
            QVERIFY(tree.isWithin(c.id, parent->id));
            QVERIFY(!tree.isWithin(parent->id, c.id));
        }
        for (const Category& c : tree.all())
            QCOMPARE(c.leaf, !children.contains(c.id));
        // The smaller trees are not held to reaching level 6.
        if (count >= 20000)
            QCOMPARE(deepest, 6);
    }

    // Compares the written XML rather than the trees, with the same time passed in, so a
    // difference can come only from the seed.
    void sameSeedSameTree()
    {
        const CategoryTree a = CategoryTree::generate(11, 2000);
        const CategoryTree b = CategoryTree::generate(11, 2000);
        const CategoryTree c = CategoryTree::generate(12, 2000);
        QCOMPARE(writeCategoryXml(a, fixedNow()), writeCategoryXml(b, fixedNow()));
        QVERIFY(writeCategoryXml(a, fixedNow()) != writeCategoryXml(c, fixedNow()));
    }

    void treeFromAnyOrderKeepsDescendantsTogether()
    {
        const CategoryTree tree = smallTree();
        QCOMPARE(tree.leavesUnder(1), (QList<int>{3, 4}));
        QCOMPARE(tree.leavesUnder(5), (QList<int>{5}));
        QVERIFY(tree.isWithin(4, 1));
        QVERIFY(!tree.isWithin(5, 1));
        QCOMPARE(tree.topLevelNamed(QStringLiteral("Books")), 5);
        QCOMPARE(tree.childNamed(2, QStringLiteral("Speakers")), 4);
        // Speakers lies below 1 but is a child of 2, so this shows that childNamed looks at direct
        // children and gives 0 when it finds none.
        QCOMPARE(tree.childNamed(1, QStringLiteral("Speakers")), 0);
    }

    void feedIsAZipHoldingTheListing()
    {
        const CategoryTree tree = CategoryTree::generate(3, 1500);
        const QMap<QString, QByteArray> entries = unzip(categoryFeedArchive(tree, fixedNow()));
        QCOMPARE(entries.keys(), QStringList{QStringLiteral("cats.xml")});

        QString listName;
        const QList<QMap<QString, QString>> records = readFeed(entries.value(QStringLiteral("cats.xml")), &listName);
        QCOMPARE(listName, QStringLiteral("CategoryArray"));
        QCOMPARE(records.size(), tree.all().size());
        for (int i = 0; i < records.size(); ++i) {
            const QMap<QString, QString>& r = records.at(i);
            QCOMPARE(r.keys().size(), 12);
            for (const QString& name : twelveNames())
                QVERIFY2(r.contains(name), qPrintable(name));
            // Records are matched by position, so the feed has to list the categories in the order
            // of tree.all().
            const Category& c = tree.all().at(i);
            QCOMPARE(r.value(QStringLiteral("CategoryID")), QString::number(c.id));
            QCOMPARE(r.value(QStringLiteral("CategoryParentID")), QString::number(c.parentId));
            QCOMPARE(r.value(QStringLiteral("CategoryName")), c.name);
            QCOMPARE(r.value(QStringLiteral("CategoryLevel")), QString::number(c.level));
            QCOMPARE(r.value(QStringLiteral("LeafCategory")),
                     c.leaf ? QStringLiteral("true") : QStringLiteral("false"));
        }
    }

    void namesAreEscaped()
    {
        Category odd;
        odd.id = odd.parentId = 9;
        // The character 0x02 is not allowed in XML 1.0, even escaped, so the writer has to drop
        // it; the ampersand and angle brackets must come back unchanged. The blank before it
        // stays.
        odd.name = QStringLiteral("Pots & <Pans> \x02");
        const QMap<QString, QByteArray> entries = unzip(categoryFeedArchive(CategoryTree({odd}), fixedNow()));
        QString listName;
        const auto records = readFeed(entries.value(QStringLiteral("cats.xml")), &listName);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value(QStringLiteral("CategoryName")), QStringLiteral("Pots & <Pans> "));
    }
};

QUORVEL_TEST_MAIN(CategoryFeedTest)
#include "tst_service_feed.moc"
