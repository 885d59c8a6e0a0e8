// Reading the category feed: the list is the root's fifth child, fields by
// exact name, and a hostile document is refused whole.
#include "FeedFixture.h"
#include "TempHome.h"
#include "categories/CategoryFeed.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// The view owns nothing. A temporary passed to it lives until the end of the full expression,
// which covers the parse call but no later line, so a feed read afterwards must hold its own
// texts.
std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

// An element with `count` attributes named prefix0, prefix1, ...
QByteArray tag(int count, const QByteArray& prefix = "a")
{
    // tag(2) gives <t a0="1" a1="1"/>. The running number keeps the names distinct, since a
    // repeated attribute name would make the document malformed and hide the limit being tested.
    QByteArray tag = "<t";
    for (int i = 0; i < count; ++i)
        tag += " " + prefix + QByteArray::number(i) + "=\"1\"";
    return tag + "/>";
}

// The index counts kept categories from 0; those left out take no index.
CategoryRecord recordOf(const CategoryFeed& feed, int index)
{
    CategoryRecord record;
    feed.read(index, record);
    return record;
}

const QByteArray kHead = "<?xml version=\"1.0\"?>";
// These fill the root's first four places, so the element written next is the fifth child, the one
// read as the list. Adding or removing one here shifts the list in nearly all documents below.
const QByteArray kFourChildren = "<a/><b/><c/><d/>";
// Gives a category the parent id it needs to be kept; tests about other rules add it so that a
// missing parent is not what decides them.
const QByteArray kParent = "<CategoryParentID>1</CategoryParentID>";

// A document whose list holds `categories` as they stand.
QByteArray listOf(const QByteArray& categories)
{
    return kHead + "<r>" + kFourChildren + "<list>" + categories + "</list></r>";
}
} // namespace

// Most tests hand a document built in memory to parseCategoryFeed and look at the outcome, the
// kept records and the dropped count. Several limits are tested from both sides: the largest
// accepted value in one test, one more in refusedDocuments.
class TestCategoryFeed : public QObject
{
    Q_OBJECT
private slots:
    void readsTheTwelveFieldsInOrder()
    {
        const FeedLoad load = parseCategoryFeed(view(feedXml({category("7", "7", "Toys & Games")})));
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), 1);
        const CategoryRecord record = recordOf(load.feed, 0);
        // The position is the slot number used throughout these tests: slot 2 is the category id,
        // slot 4 the name and slot 5 the parent id. The plain "&" in the name shows that escaping
        // is undone on reading.
        const QStringList expected = {"true",  "false", "7",     "1",    "Toys & Games", "7",
                                      "false", "false", "false", "true", "false",        "false"};
        for (int slot = 0; slot < kCategoryFieldCount; ++slot)
            QCOMPARE(record.fields[size_t(slot)], expected.at(slot));
    }

    void fieldEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing name is empty text")
            << QByteArray("<Category><CategoryID>5</CategoryID></Category>") << 4 << QString("");
        QTest::newRow("other letter case is ignored")
            << QByteArray("<Category><categoryid>9</categoryid><CategoryID>5</CategoryID></Category>") << 2
            << QString("5");
        // With no properly spelled element to overwrite it, a reader that ignored letter case
        // would return "x" here.
        QTest::newRow("only other letter case leaves it empty")
            << QByteArray("<Category><categoryname>x</categoryname></Category>") << 4 << QString("");
        QTest::newRow("a later element of the same name wins")
            << QByteArray("<Category><CategoryName>A</CategoryName><CategoryName>B</CategoryName></Category>") << 4
            << QString("B");
        QTest::newRow("text is kept unchanged")
            << QByteArray("<Category><CategoryName>  Two  words </CategoryName></Category>") << 4
            << QString("  Two  words ");
        // The text on both sides of the nested element is joined: "A" and "C" give "AC", while "B"
        // belongs to <i>.
        QTest::newRow("text of nested elements does not count")
            << QByteArray("<Category><CategoryName>A<i>B</i>C</CategoryName></Category>") << 4 << QString("AC");
        // &#252; is the letter written as the two UTF-8 bytes C3 BC, &amp; gives "&", and the
        // CDATA section keeps "<x>" as text instead of opening an element.
        QTest::newRow("character references and CDATA")
            << QByteArray("<Category><CategoryName>&#252;&amp;<![CDATA[<x>]]></CategoryName></Category>") << 4
            << QString::fromUtf8("\xC3\xBC&<x>");
    }
    void fieldEdgeCases()
    {
        QFETCH(QByteArray, category);
        QFETCH(int, slot);
        QFETCH(QString, expected);
        // Every case has a parent id: a category without one is never kept.
        const QByteArray storable = QByteArray(category).replace("<Category>", "<Category>" + kParent);
        const QByteArray xml = kHead + "<r>" + kFourChildren + "<list>" + storable + "</list></r>";
        const FeedLoad load = parseCategoryFeed(view(xml));
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), 1);
        const QString value = recordOf(load.feed, 0).fields[size_t(slot)];
        QCOMPARE(value, expected);
        // Empty, never null: the row must store empty text, not NULL.
        QVERIFY(!value.isNull());
    }

    void everyChildOfTheListIsACategory()
    {
        const QByteArray xml = kHead + "<r>" + kFourChildren + "<list><Category>" + kParent
                               + "</Category><Other><CategoryID>3</CategoryID>" + kParent
                               + "</Other>text</list><after><Category>" + kParent + "</Category></after></r>";
        const FeedLoad load = parseCategoryFeed(view(xml));
        QVERIFY2(load.ok, qPrintable(load.error));
        // Category and Other count whatever their names. The bare text is no element, and the
        // Category inside <after> belongs to the root's sixth child.
        QCOMPARE(load.feed.count(), 2);
        QCOMPARE(recordOf(load.feed, 1).fields[2], QString("3"));
    }

    // The reader refuses a single piece of more than about 10 MB, so a large
    // document in memory must reach it in pieces as a file does.
    void largeDocumentInMemoryIsReadWhole()
    {
        const QByteArray xml = feedXml(generatedCategories(40000));
        // Guards the test itself: if the generated feed shrank below the reader's limit for a
        // single piece, the test would pass without trying the splitting.
        QVERIFY(xml.size() > 12 * 1024 * 1024);
        const FeedLoad load = parseCategoryFeed(view(xml));
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), 40000);
        // The last record has its id, so reading went on to the end of the document and did not
        // stop at a piece boundary.
        QCOMPARE(recordOf(load.feed, 39999).fields[2].isEmpty(), false);
    }

    // The table refuses these: they are counted, and their texts never kept.
    void unstorableCategoriesAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("kept");
        const QByteArray name = "<CategoryName>Books</CategoryName>";
        // One byte over the limit; the row with exactly kMaxStorableFieldBytes is its accepted
        // neighbour.
        const QByteArray longName = "<CategoryName>" + QByteArray(kMaxStorableFieldBytes + 1, 'n') + "</CategoryName>";
        QTest::newRow("complete") << QByteArray(kParent + name) << true;
        QTest::newRow("no parent id") << name << false;
        QTest::newRow("empty parent id") << QByteArray("<CategoryParentID></CategoryParentID>" + name) << false;
        QTest::newRow("parent id in other letter case")
            << QByteArray("<categoryparentid>1</categoryparentid>") << false;
        QTest::newRow("no child at all") << QByteArray() << false;
        QTest::newRow("a text longer than any column") << QByteArray(kParent + longName) << false;
        QTest::newRow("a text as long as the widest may be")
            << QByteArray(kParent + "<CategoryName>" + QByteArray(kMaxStorableFieldBytes, 'n') + "</CategoryName>")
            << true;
        // The length that counts is that of the final value: the later "Books" replaces the long
        // name, so the category is kept.
        QTest::newRow("a long text overwritten by a later short one") << QByteArray(kParent + longName + name) << true;
    }
    void unstorableCategoriesAreLeftOut()
    {
        QFETCH(QByteArray, category);
        QFETCH(bool, kept);
        // A second, storable category follows the one under test. It is kept in both outcomes and
        // shows whether the reader starts each category afresh.
        const FeedLoad load = parseCategoryFeed(
            view(listOf("<Category>" + category + "</Category><Category>" + kParent + "</Category>")));
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), kept ? 2 : 1);
        QCOMPARE(load.feed.dropped(), kept ? 0 : 1);
        // The one kept after it reads whole: nothing of the left-out one stays.
        QCOMPARE(recordOf(load.feed, load.feed.count() - 1).fields[kParentIdSlot], QString("1"));
        // The second category has no name, so "Books" or a run of "n" here would be left over from
        // the first.
        QCOMPARE(recordOf(load.feed, load.feed.count() - 1).fields[4], QString(""));
    }

    // Far more elements than a feed holds, none of them storable, are read
    // without keeping anything of them.
    void manyEmptyCategoriesKeepNothing()
    {
        // Has to stay below kMaxFeedElements, or the document would be refused instead of read
        // with its categories dropped.
        const int count = 1'000'000;
        const FeedLoad load = parseCategoryFeed(view(listOf(QByteArray("<c/>").repeated(count))));
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), 0);
        QCOMPARE(load.feed.dropped(), count);
    }

    void emptyListIsAFeedWithoutCategories()
    {
        const FeedLoad load = parseCategoryFeed(view(feedXml({})));
        // A refused document also has a count of 0; ok is what tells an empty feed from a failed
        // one.
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), 0);
    }

    void refusedDocuments_data()
    {
        QTest::addColumn<QByteArray>("xml");
        const QByteArray list = "<list><Category><CategoryID>1</CategoryID></Category></list>";
        // Apart from the DOCTYPE this document is well formed and has its list in fifth place, so
        // the declaration is the reason for the refusal.
        QTest::newRow("DTD") << QByteArray(kHead + "<!DOCTYPE r [<!ELEMENT r ANY>]><r>" + kFourChildren + list
                                           + "</r>");
        QTest::newRow("external DTD") << QByteArray(kHead + "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>"
                                                    + kFourChildren + list + "</r>");
        // The entity would expand to six times ten letters, 60 in all, so the refusal cannot come
        // from the size of the result.
        QTest::newRow("entity expansion")
            << QByteArray(kHead + "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><r>"
                          + kFourChildren + "<list><Category><CategoryName>&b;</CategoryName></Category></list></r>");
        QTest::newRow("undeclared entity") << QByteArray(
            kHead + "<r>" + kFourChildren + "<list><Category><CategoryName>&x;</CategoryName></Category></list></r>");
        QTest::newRow("root with four children") << QByteArray(kHead + "<r>" + kFourChildren + "</r>");
        // The root and 64 nested elements make 65 levels, one more than nestingOfSixtyFourIsRead
        // accepts.
        QTest::newRow("nesting deeper than 64")
            << QByteArray(kHead + "<r>" + kFourChildren + list + QByteArray("<x>").repeated(64)
                          + QByteArray("</x>").repeated(64) + "</r>");
        QTest::newRow("malformed") << QByteArray(kHead + "<r>" + kFourChildren + "<list><Category></list></r>");
        QTest::newRow("truncated") << feedXml({category("1", "1", "A")}).chopped(30);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("PK\x03\x04 binary");
        // The root, its four fillers and the list add six elements to kMaxFeedElements. The
        // childless categories are dropped, so they do not add to the kept ones.
        QTest::newRow("more elements than the cap") << listOf(QByteArray("<c/>").repeated(kMaxFeedElements));
        // The parent id makes each of these storable, so they count as kept categories and the
        // last one goes over the cap.
        QTest::newRow("more categories than the cap")
            << listOf(QByteArray("<c>" + kParent + "</c>").repeated(kMaxFeedCategories + 1));
        // One attribute per element keeps each tag far from the limit for a single element; it is
        // the sum over the document that is too high.
        QTest::newRow("more attributes than the cap")
            << listOf(QByteArray("<c a='1'/>").repeated(kMaxFeedAttributes + 1));
        QTest::newRow("a tag with 200,000 attributes") << listOf(tag(200000));
        QTest::newRow("a tag with one attribute too many") << listOf(tag(kMaxElementAttributes + 1));
        // Gives xmlns:n0, xmlns:n1 and so on. A check that counted ordinary attributes alone would
        // let this tag through.
        QTest::newRow("namespaces count as attributes") << listOf(tag(kMaxElementAttributes + 1, "xmlns:n"));
        // The reader takes a document in pieces of 256 KB: the tag starts in
        // one piece and its attributes run on into the next.
        QByteArray padding = listOf("<p>").chopped(QByteArray("</list></r>").size());
        // Fills up to 40 bytes before the 262,144-byte boundary; "</p>" takes four, so the tag
        // starts 36 bytes before it. "<t" and four attributes of seven bytes fit, and the fifth is
        // cut, so the count has to carry over to the next piece.
        padding += QByteArray(256 * 1024 - padding.size() - 40, 'x') + "</p>";
        QTest::newRow("a tag across two pieces")
            << QByteArray(padding + tag(kMaxElementAttributes + 1) + "</list></r>");
    }
    void refusedDocuments()
    {
        QFETCH(QByteArray, xml);
        const FeedLoad load = parseCategoryFeed(view(xml));
        QVERIFY(!load.ok);
        QVERIFY(!load.error.isEmpty());
        // Some of these documents fail after many good categories, as with one too many; even then
        // no partial feed is handed back.
        QCOMPARE(load.feed.count(), 0);
    }

    void attributesUpToTheCapAreRead()
    {
        // The accepted side of the limit: one attribute more is refused in refusedDocuments.
        const FeedLoad load = parseCategoryFeed(view(listOf(tag(kMaxElementAttributes))));
        QVERIFY2(load.ok, qPrintable(load.error));
    }

    void nestingOfSixtyFourIsRead()
    {
        // Root, its child, and 62 more levels: exactly 64.
        const QByteArray deep = QByteArray("<x>").repeated(62) + QByteArray("</x>").repeated(62);
        // The list stays empty and the depth sits in the sixth child, so the limit is tried
        // outside the list as well.
        const QByteArray xml = kHead + "<r>" + kFourChildren + "<list/><y>" + deep + "</y></r>";
        const FeedLoad load = parseCategoryFeed(view(xml));
        QVERIFY2(load.ok, qPrintable(load.error));
    }

    void fileReadsAsTheBufferDoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("cats.xml");
        QVERIFY(writeFile(path, feedXml(generatedCategories(3000))));
        qint64 lastPosition = 0;
        qint64 total = 0;
        const FeedLoad load = loadCategoryFeedFile(path, [&](qint64 position, qint64 size) {
            // A failed check in here returns from the lambda, not from the test, but still marks
            // the test as failed. Starting from 0, each reported position must be higher than the
            // last.
            QVERIFY(position > lastPosition);
            lastPosition = position;
            total = size;
        });
        QVERIFY2(load.ok, qPrintable(load.error));
        QCOMPARE(load.feed.count(), 3000);
        // The last report must reach the file's full size, so a progress display driven by it ends
        // complete.
        QCOMPARE(lastPosition, QFileInfo(path).size());
        QCOMPARE(total, QFileInfo(path).size());
        // Generated names count from 1 while the index counts from 0, so index 2999 holds number
        // 03000.
        QCOMPARE(recordOf(load.feed, 2999).fields[4], QString("Category 03000"));

        // A file that cannot be opened comes back as a failed load, like a refused document.
        QVERIFY(!loadCategoryFeedFile(dir.filePath("missing.xml")).ok);
    }
};

QUORVEL_TEST_MAIN(TestCategoryFeed)
#include "tst_category_feed.moc"
