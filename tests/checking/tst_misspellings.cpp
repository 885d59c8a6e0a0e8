/*
 * Tests the search text that finds misspelt listings. The keywords are split into words, quoted
 * phrases staying whole, and each word not starting with a minus is turned into its variants,
 * which are joined by commas inside one pair of brackets. The variants come in a fixed order, and
 * the tests compare the text exactly, so a change of order fails them. The keys next to a letter
 * on the keyboard supply the last group of variants.
 */
#include "TempHome.h"
#include "checking/Misspellings.h"

#include <QtTest>

using namespace quorvel;

class TestMisspellings : public QObject
{
    Q_OBJECT

private slots:
    void query_data();
    void query();
    void variantCountIsSixNMinusThree();
    void checkKeywordTextCountsEveryWord();
    void words_data();
    void words();
    void neighbourKey_data();
    void neighbourKey();
};

// For "cat" the order is: a letter left out (at, ct, ca), two swapped (act, cta), one doubled
// (ccat, caat, catt), one replaced by the letter before it (cct, caa), the word itself, then each
// letter but the first replaced by its left and right neighbour key (ct, cst, car, cay).
void TestMisspellings::query_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString cat = QStringLiteral("(at,ct,ca,act,cta,ccat,caat,catt,cct,caa,cat,ct,cst,car,cay)");
    QTest::newRow("worked example") << "cat" << cat;
    QTest::newRow("capitals become lower case") << "CaT" << cat;
    QTest::newRow("comma and full stop removed") << "c,a.t" << cat;
    QTest::newRow("one letter: empty, doubled, itself") << "a"
                                                        << "(,aa,a)";
    QTest::newRow("minus words only") << "-list -cheap"
                                      << "()";
    QTest::newRow("nothing") << ""
                             << "()";
    // The a has no key to its left and the l none to its right, so these variants lose the letter:
    // pl and pa. They repeat earlier variants and are still kept.
    QTest::newRow("letters without a neighbour drop out")
        << "pal"
        << "(al,pl,pa,apl,pla,ppal,paal,pall,ppl,paa,pal,pl,psl,pak,pa)";
    QTest::newRow("quoted phrase: the blank is never doubled or replaced")
        << "\"a b\""
        << "( b,ab,a , ab,ab ,aa b,a b,a bb,aab,a  ,a b,a b,a b,a v,a n)";
    QTest::newRow("each word from its own letters") << "ab cd"
                                                    << "(b,a,ba,aab,abb,aa,ab,av,an,d,c,dc,ccd,cdd,cc,cd,cs,cf)";
    // A digit has no neighbour key either, but it stays in the word instead of dropping out, which
    // gives a1 twice more.
    QTest::newRow("digit keeps its place in a neighbour variant") << "a1"
                                                                  << "(1,a,1a,aa1,a11,aa,a1,a1,a1)";
    QTest::newRow("quote without its end loses the last character") << "\"abc"
                                                                    << "(b,a,ba,aab,abb,aa,ab,av,an)";
}

void TestMisspellings::query()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(misspellingQuery(text), expected);
}

// For n letters there are n left out, n-1 swapped, n doubled, n-1 copied from the letter before,
// the word itself and 2(n-1) neighbour keys: 6n-3. Repeats count, so removing duplicates would
// break this.
void TestMisspellings::variantCountIsSixNMinusThree()
{
    for (const QString& word : {QStringLiteral("ab"), QStringLiteral("wholesale lot"), QStringLiteral("qwertyuiop")})
        QCOMPARE(wordVariants(word).size(), 6 * word.size() - 3);
}

void TestMisspellings::checkKeywordTextCountsEveryWord()
{
    // Takes off the brackets and splits at the commas, which works because commas are removed from
    // the keywords themselves.
    const QStringList variants =
        misspellingQuery(QStringLiteral("\"wholesale lot\" cat -list")).chopped(1).mid(1).split(QLatin1Char(','));
    // The phrase has 13 characters with its blank, giving 6*13-3 = 75, and "cat" gives 15. The
    // minus word adds nothing, so index 75 is the first variant of "cat".
    QCOMPARE(variants.size(), 75 + 15);
    QCOMPARE(variants.first(), QStringLiteral("holesale lot"));
    QCOMPARE(variants.at(75), QStringLiteral("at"));
    QCOMPARE(variants.last(), QStringLiteral("cay"));
}

// Splitting keeps the minus words; it is the query that leaves them out. Two quotes in a row
// inside a phrase stand for one quote, and empty quotes still give an empty word.
void TestMisspellings::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("decorated keywords") << "\"wholesale lot\" cat -list"
                                        << QStringList{"wholesale lot", "cat", "-list"};
    QTest::newRow("blank runs and tabs") << "  one\t\ttwo \r\n" << QStringList{"one", "two"};
    QTest::newRow("text after a closing quote is the next word") << "\"ab\"cd" << QStringList{"ab", "cd"};
    QTest::newRow("doubled quote inside quotes") << "\"a\"\"b\" x" << QStringList{"a\"b", "x"};
    QTest::newRow("quote without its end") << "x \"abc" << QStringList{"x", "ab"};
    QTest::newRow("empty quotes") << "\"\" y" << QStringList{"", "y"};
}

void TestMisspellings::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(keywordWords(text), expected);
}

// The side is l or r. The result is empty at the end of a keyboard row, for a digit and for a
// capital, so a word has to be in lower case before its neighbours are looked up.
void TestMisspellings::neighbourKey_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QChar>("side");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a left") << QChar('a') << QChar('l') << "";
    QTest::newRow("a right") << QChar('a') << QChar('r') << "s";
    QTest::newRow("g left") << QChar('g') << QChar('l') << "f";
    QTest::newRow("g right") << QChar('g') << QChar('r') << "h";
    QTest::newRow("l right") << QChar('l') << QChar('r') << "";
    QTest::newRow("m left") << QChar('m') << QChar('l') << "n";
    QTest::newRow("m right") << QChar('m') << QChar('r') << "";
    QTest::newRow("p right") << QChar('p') << QChar('r') << "";
    QTest::newRow("q left") << QChar('q') << QChar('l') << "";
    QTest::newRow("z left") << QChar('z') << QChar('l') << "";
    QTest::newRow("z right") << QChar('z') << QChar('r') << "x";
    QTest::newRow("digit") << QChar('7') << QChar('r') << "";
    QTest::newRow("capital has no row") << QChar('A') << QChar('r') << "";
}

void TestMisspellings::neighbourKey()
{
    QFETCH(QChar, letter);
    QFETCH(QChar, side);
    QFETCH(QString, expected);
    QCOMPARE(quorvel::neighbourKey(letter, side), expected);
}

QUORVEL_TEST_MAIN(TestMisspellings)
#include "tst_misspellings.moc"
