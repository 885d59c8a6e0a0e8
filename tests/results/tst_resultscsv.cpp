/*
 * Checks how results become CSV: the quoting and joining of fields into UTF-8 bytes, the
 * apostrophe put before text that a spreadsheet could take for a formula, and the records built
 * from result rows. The first two are driven by tables with one row per case, while the records
 * are compared field by field before any quoting. The last test reads written bytes back with a
 * small parser of its own, so quoting is judged by what a reader gets as well as byte for byte.
 */
#include "TempHome.h"
#include "results/ResultsCsv.h"
#include "results/ResultsText.h"

#include <QtTest>

using namespace quorvel;

class TestResultsCsv : public QObject
{
    Q_OBJECT
private slots:
    void field_data();
    void field();
    void recordsEndInCrLf();
    void spreadsheetSafe_data();
    void spreadsheetSafe();
    void resultsRecords();
    void readBackByAParser();
};

// One record of one field, as written.
void TestResultsCsv::field_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Brass lamp" << QByteArray("Brass lamp\r\n");
    // A record whose one field is empty is just a line end, without quotes.
    QTest::newRow("empty") << "" << QByteArray("\r\n");
    QTest::newRow("comma") << "Lamps, 12 pcs" << QByteArray("\"Lamps, 12 pcs\"\r\n");
    // A quote within a field puts the whole field in quotes and is itself doubled.
    QTest::newRow("quotes doubled") << "12\" plates" << QByteArray("\"12\"\" plates\"\r\n");
    // Four quotes: the outer pair around the single quote, which is doubled.
    QTest::newRow("only a quote") << "\"" << QByteArray("\"\"\"\"\r\n");
    QTest::newRow("line feed") << "two\nlines" << QByteArray("\"two\nlines\"\r\n");
    QTest::newRow("carriage return") << "two\rlines" << QByteArray("\"two\rlines\"\r\n");
    // The expected literal is split before the 5 because a \x escape takes in all hex digits that
    // follow, and 5 is one.
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("Caf\u00e9 \u20ac5 \u65e5\u672c")
                                        << QByteArray("Caf\xc3\xa9 \xe2\x82\xac"
                                                      "5 \xe6\x97\xa5\xe6\x9c\xac\r\n");
    // Blanks alone neither call for quotes nor get trimmed.
    QTest::newRow("leading blanks kept") << "  lot " << QByteArray("  lot \r\n");
}

void TestResultsCsv::field()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    QCOMPARE(csvText({{field}}), written);
}

void TestResultsCsv::recordsEndInCrLf()
{
    // The null third field still has its comma in front, so the first record ends in a comma
    // before its line end. The last record gets a line end too.
    QCOMPARE(csvText({{QStringLiteral("a"), QStringLiteral("b,c"), QString()}, {QStringLiteral("d")}}),
             QByteArray("a,\"b,c\",\r\nd\r\n"));
    // No records give no bytes at all; a lone line end would mean a record with one empty field.
    QCOMPARE(csvText({}), QByteArray());
}

void TestResultsCsv::spreadsheetSafe_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("safe");
    // A leading =, +, - or @ gets an apostrophe in front, and the rest of the field stays as it
    // was.
    QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                             << "'=HYPERLINK(\"x\")";
    QTest::newRow("plus") << "+1+2"
                          << "'+1+2";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    // A leading tab, carriage return or line feed is enough by itself: "\rtext" and "\nLamp" are
    // guarded though no formula sign follows.
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    QTest::newRow("carriage return") << "\rtext"
                                     << "'\rtext";
    QTest::newRow("line feed") << "\n=1+2"
                               << "'\n=1+2";
    QTest::newRow("line feed before text") << "\nLamp"
                                           << "'\nLamp";
    // Leading blanks are looked past to find the first real character, so this is guarded while "
    // Lamp" below is not. The no-break space U+00A0 and the ideographic space U+3000 count as
    // blanks too.
    QTest::newRow("space before a formula") << " =1+2"
                                            << "' =1+2";
    QTest::newRow("blanks before a plus") << "  \u00a0+1"
                                          << "'  \u00a0+1";
    QTest::newRow("ideographic space before at") << "\u3000@SUM(A1)"
                                                 << "'\u3000@SUM(A1)";
    QTest::newRow("full-width equals") << "\uff1dHYPERLINK(\"x\")"
                                       << "'\uff1dHYPERLINK(\"x\")";
    QTest::newRow("space before full-width equals") << " \uff1d1"
                                                    << "' \uff1d1";
    QTest::newRow("full-width plus") << "\uff0b1"
                                     << "'\uff0b1";
    QTest::newRow("full-width minus") << "\uff0d1"
                                      << "'\uff0d1";
    QTest::newRow("full-width at") << "\uff20A1"
                                   << "'\uff20A1";
    QTest::newRow("small equals") << "\ufe661"
                                  << "'\ufe661";
    // From here on fields must come back unchanged. An equals sign after other text does not
    // count.
    QTest::newRow("plain") << "Lamp = light"
                           << "Lamp = light";
    QTest::newRow("leading blanks before text") << "  Lamp"
                                                << "  Lamp";
    // With nothing but blanks, the search for a first real character reaches the end of the field
    // and must find nothing to guard.
    QTest::newRow("blanks only") << "   "
                                 << "   ";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("price") << "$12.50 USD"
                           << "$12.50 USD";
}

void TestResultsCsv::spreadsheetSafe()
{
    QFETCH(QString, field);
    QFETCH(QString, safe);
    // The namespace is needed because inside this member function the bare name finds the test's
    // own slot, which takes no arguments.
    QCOMPARE(quorvel::spreadsheetSafe(field), safe);
}

void TestResultsCsv::resultsRecords()
{
    // Filled by position, so the values must follow the order of the fields in ResultRow. The
    // expected record keeps the comma and quotes of the title as they are, since quoting is left
    // to csvText(), and its times lose their milliseconds: 23:05:09.000Z becomes 23:05:09Z.
    ResultRow gbp{QStringLiteral("1234"),
                  QStringLiteral("http://item/1234"),
                  QStringLiteral("Plates, \"fine\""),
                  QStringLiteral("3"),
                  QStringLiteral("18522.99"),
                  QStringLiteral("20.00"),
                  QStringLiteral("GBP"),
                  QStringLiteral("new"),
                  QString(),
                  3725,
                  QStringLiteral("2026-12-14T23:05:09.000Z"),
                  QStringLiteral("2026-12-21T23:05:09.000Z")};
    // Title, price and currency start with formula signs and are expected with an apostrophe.
    // "12,50" starts with a digit and stays as it is, while "yesterday" cannot be read as a time
    // and becomes an empty field.
    ResultRow odd{QStringLiteral("99"),
                  QString(),
                  QStringLiteral("=cmd|' /C calc'!A0"),
                  QStringLiteral("0"),
                  QStringLiteral("-1+2"),
                  QStringLiteral("12,50"),
                  QStringLiteral("@X"),
                  QStringLiteral("seen"),
                  QString(),
                  59,
                  QStringLiteral("yesterday"),
                  QString()};

    const QList<QStringList> records = resultsCsvRecords({gbp, odd});
    // The header and one record for each of the two rows, in the order given.
    QCOMPARE(records.size(), 3);
    // The Link column is expected to be itemLink() of the id, not the page address held in the
    // row.
    QCOMPARE(
        records[0],
        (QStringList{QStringLiteral("Item ID"), QStringLiteral("Auction Title"), QStringLiteral("Bid Count"),
                     QStringLiteral("Current Price"), QStringLiteral("Buy Now"), QStringLiteral("Currency"),
                     QStringLiteral("Start Time (UTC)"), QStringLiteral("End Time (UTC)"), QStringLiteral("Link")}));
    // Numbers a spreadsheet reads as numbers, the currency apart, UTC times.
    QCOMPARE(records[1], (QStringList{QStringLiteral("1234"), QStringLiteral("Plates, \"fine\""), QStringLiteral("3"),
                                      QStringLiteral("18522.99"), QStringLiteral("20.00"), QStringLiteral("GBP"),
                                      QStringLiteral("2026-12-14T23:05:09Z"), QStringLiteral("2026-12-21T23:05:09Z"),
                                      itemLink(QStringLiteral("1234"))}));
    // What is no number or time stays text, guarded; an unreadable time is left out.
    QCOMPARE(records[2], (QStringList{QStringLiteral("99"), QStringLiteral("'=cmd|' /C calc'!A0"), QStringLiteral("0"),
                                      QStringLiteral("'-1+2"), QStringLiteral("12,50"), QStringLiteral("'@X"),
                                      QString(), QString(), itemLink(QStringLiteral("99"))}));
}

// What a spreadsheet reads back: a small RFC 4180 reader over the bytes.
void TestResultsCsv::readBackByAParser()
{
    // Puts a comma, doubled quotes, a line end inside a field, a non-ASCII letter, an empty field
    // and a lone quote through one round trip.
    const QList<QStringList> written{
        {QStringLiteral("a,b"), QStringLiteral("say \"hi\"\r\nnext"), QStringLiteral("\u00fcber")},
        {QString(), QStringLiteral("\"")}};
    const QString text = QString::fromUtf8(csvText(written));

    QList<QStringList> read;
    QStringList record;
    QString field;
    // True between an opening and a closing quote, where commas and line ends are plain text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row stand for one, and ++i skips the second. This must be tested
            // before the branch for a single quote, which would end the field, and the bound must
            // be tested before text[i + 1] is read.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && text.mid(i, 2) == QStringLiteral("\r\n")) {
            // A line end outside quotes closes both the field and the record, and ++i below skips
            // the line feed. A carriage return without one falls to the last branch as ordinary
            // text.
            record << field;
            read << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    QVERIFY(!quoted);
    // Records are added only at a line end, so a last one without it would be missing here. The
    // cleared field matches the QString() written above because null and empty strings compare
    // equal.
    QCOMPARE(read, written);
}

QUORVEL_TEST_MAIN(TestResultsCsv)
#include "tst_resultscsv.moc"
