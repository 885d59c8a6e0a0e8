// The keyword syntax of the search, as a table of queries against a small
// fixed set of titles.
#include "KeywordQuery.h"
#include "Listing.h"
#include "ServiceTestSupport.h"
#include "TempHome.h"

#include <QTest>

using namespace quorvel::service;

namespace {

// Each title is known by a letter in the table below.
const QList<QPair<QString, QString>>& titles()
{
    // Built once and handed out by reference. The order of the entries matters: matching()
    // collects letters in this order, so the expected strings in the tables are written in it too.
    // A new title can add its letter to many rows, and to the empty query's row in every case.
    static const QList<QPair<QString, QString>> titles = {
        {QStringLiteral("A"), QStringLiteral("Wholesale Lot 50 Apple iPod Nano 4GB NEW")},
        {QStringLiteral("B"), QStringLiteral("Lot of 20 iPod Shuffle Refurbished")},
        {QStringLiteral("C"), QStringLiteral("WHOLESALE LOT OF 100 ZUNE MP3 PLAYERS")},
        {QStringLiteral("D"), QStringLiteral("iPod Nano Silicone Cover - Wholesale Lot")},
        {QStringLiteral("E"), QStringLiteral("Wholesale Lot iPod Accessory Price List Inside")},
        {QStringLiteral("F"), QStringLiteral("25 pcs T-Shirts Wholesale lot")},
        {QStringLiteral("G"), QStringLiteral("Nano-tech iPods lot")},
        {QStringLiteral("H"), QStringLiteral("Wholesale Lots of Phone Cases")},
    };
    return titles;
}

// Returns the letters of the titles that the query accepts, in list order, or an empty string when
// it accepts none. Comparing this one string catches both a missing title and one too many.
QString matching(const KeywordQuery& query, bool withDescription = false,
                 const QString& description = QStringLiteral("comes with chargers"))
{
    QString letters;
    for (const auto& [letter, title] : titles()) {
        // The description counts only when asked for. Otherwise the query gets an empty
        // QByteArray, and the default description has no effect on the result.
        const QByteArray more = withDescription ? normalizedWords(description) : QByteArray();
        if (query.matches(normalizedWords(title), more))
            letters += letter;
    }
    return letters;
}

} // namespace

// Runs queries over the fixed titles through matching(), and checks separately the normalized form
// that both titles and descriptions are turned into before a query sees them. Qt Test pairs each
// slot with the _data slot of the same name and calls it once per row.
class KeywordSyntaxTest : public QObject
{
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        // Words: all must match, anywhere, in any letter case.
        QTest::newRow("all words") << "ipod nano"
                                   << "AD";
        QTest::newRow("letter case") << "IPOD nANO"
                                     << "AD";
        QTest::newRow("comma outside parentheses is and") << "ipod,nano"
                                                          << "AD";
        QTest::newRow("comma with blanks") << "ipod , nano"
                                           << "AD";
        // G is left out because its word is "ipods", and C, F and H have no such word at all.
        QTest::newRow("whole words only") << "ipod"
                                          << "ABDE";
        QTest::newRow("plural is another word") << "lot"
                                                << "ABCDEFG";
        // Groups: any alternative.
        QTest::newRow("or group") << "(ipod,zune)"
                                  << "ABCDE";
        QTest::newRow("or group with blanks") << "( shuffle , zune )"
                                              << "BC";
        // B has "lot" but no "wholesale" before it, and H has "lots", so neither contains the
        // phrase. C comes in by both alternatives but is listed once.
        QTest::newRow("group alternative is a phrase") << "(wholesale lot,zune)"
                                                       << "ACDEF";
        QTest::newRow("group and word") << "(shuffle,cover) ipod"
                                        << "BD";
        QTest::newRow("unclosed group runs to the end") << "(zune,shuffle"
                                                        << "BC";
        // A group without alternatives must not count as a condition that nothing can meet, or C
        // would be lost.
        QTest::newRow("empty group is ignored") << "() zune"
                                                << "C";
        // An empty alternative must not count as one that fits every title, or all eight letters
        // would come back.
        QTest::newRow("empty alternatives are ignored") << "(,zune,)"
                                                        << "C";
        // Phrases: exact sequence.
        QTest::newRow("phrase") << "\"ipod nano\""
                                << "AD";
        QTest::newRow("phrase in other order") << "\"nano ipod\""
                                               << "";
        // The dash in D's title becomes a blank when normalized, which leaves "cover" and
        // "wholesale" next to each other.
        QTest::newRow("phrase with sign inside the title") << "\"cover wholesale\""
                                                           << "D";
        QTest::newRow("unclosed phrase runs to the end") << "\"ipod nano"
                                                         << "AD";
        QTest::newRow("quoted phrase inside a group") << "(\"ipod shuffle\",zune)"
                                                      << "BC";
        // Exclusions.
        QTest::newRow("minus word") << "ipod -shuffle"
                                    << "ADE";
        // One alternative found is enough to exclude: of A, B, D and E, the cover drops D, the
        // accessory E and the shuffle B.
        QTest::newRow("minus group") << "ipod -(cover, accessory,shuffle)"
                                     << "A";
        QTest::newRow("minus phrase") << "ipod -\"ipod nano\""
                                      << "BE";
        // With no word required, every title starts as a match and only the exclusion removes
        // some. G stays, as "ipods" is not "ipod".
        QTest::newRow("only exclusions") << "-ipod"
                                         << "CFGH";
        // A minus followed by a blank does not bind to the next word. If it did, the result would
        // be CFGH.
        QTest::newRow("lone minus is ignored") << "- ipod"
                                               << "ABDE";
        // Read as "t" without "shirts", this query would reject F, the title it has to find.
        QTest::newRow("minus inside a word is no exclusion") << "t-shirts"
                                                             << "F";
        QTest::newRow("split word as phrase") << "\"t shirts\""
                                              << "F";
        // Asterisk: word starting with.
        QTest::newRow("prefix") << "ipod*"
                                << "ABDEG";
        // A word equal to the prefix counts as starting with it, so plain "nano" is enough in all
        // three titles.
        QTest::newRow("prefix of several words") << "nano*"
                                                 << "ADG";
        QTest::newRow("prefix inside a phrase") << "\"ipod sh*\""
                                                << "B";
        QTest::newRow("prefix in a group") << "(zun*,shuf*)"
                                           << "BC";
        QTest::newRow("lone asterisk is ignored") << "* zune"
                                                  << "C";
        // What the program sends.
        QTest::newRow("program with keyword") << "\"wholesale lot\" ipod -list"
                                              << "AD";
        // E has the phrase but also the word "list", so it drops out of ACDEF.
        QTest::newRow("program without keyword") << "\"wholesale lot\"  -list"
                                                 << "ACDF";
        // The misspelled alternatives fit no title here. The phrase gives ACDEF and "ipod" adds B.
        QTest::newRow("spelling variants") << "(wholesale lot,wholesal elot,ipdo,ipod)"
                                           << "ABCDEF";
        QTest::newRow("empty query matches all") << ""
                                                 << "ABCDEFGH";
    }

    void matches()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(matching(KeywordQuery::parse(query)), expected);
    }

    void descriptionSearchAlsoLooksAtTheDescription()
    {
        // No title has "chargers" and only C has "zune", so C matches only when one word may come
        // from the description and the other from the title.
        const KeywordQuery query = KeywordQuery::parse(QStringLiteral("chargers zune"));
        QCOMPARE(matching(query), QString());
        QCOMPARE(matching(query, true), QStringLiteral("C"));
        // An excluded word found in the description excludes the listing.
        QCOMPARE(matching(KeywordQuery::parse(QStringLiteral("zune -chargers")), true), QString());
    }

    void normalizedWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("words");
        // The expected words are wrapped in QByteArray because a bare literal is stored as a
        // QString, which would not fit the column's type. Normalized text begins and ends with a
        // blank.
        QTest::newRow("signs and case") << "Lot of 5 iPod-Nano!" << QByteArray(" lot of 5 ipod nano ");
        QTest::newRow("runs of signs") << "  L@@K -- NEW  " << QByteArray(" l k new ");
        // The escapes are the UTF-8 bytes of é, so the capital É is lowered as well. A hex digit
        // directly after such an escape would be read as part of it.
        QTest::newRow("non-ascii letters") << "Café ÉTÉ" << QByteArray(" caf\xc3\xa9 \xc3\xa9t\xc3\xa9 ");
        // Text without words gives a single blank, not an empty array.
        QTest::newRow("nothing but signs") << "-*-" << QByteArray(" ");
    }

    void normalizedWords()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, words);
        // The full name is needed: inside the class, the slot of the same name hides the
        // namespace's function.
        QCOMPARE(quorvel::service::normalizedWords(text), words);
    }
};

QUORVEL_TEST_MAIN(KeywordSyntaxTest)
#include "tst_service_keywords.moc"
