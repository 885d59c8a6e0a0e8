/*
 * Checks the rules that text typed for an alert has to meet, as tables of input and expected
 * result. keywordCount() splits keywords into words and quoted phrases, checkNewAlertName() judges
 * a name typed for a new alert, and saveRefusal() judges a filled record and returns the message
 * to show, or an empty text if it may be saved. The rules meet in the misspellings option, which
 * allows a single keyword, with a quoted phrase counting as one. No database or window is
 * involved.
 */
#include "TempHome.h"
#include "alerts/AlertRecord.h"
#include "alerts/AlertRules.h"

#include <QTest>

using namespace quorvel;

class TestAlertRules : public QObject
{
    Q_OBJECT
private slots:
    void keywordCount_data();
    void keywordCount();
    void newAlertName_data();
    void newAlertName();
    void saveRefusal_data();
    void saveRefusal();
};

void TestAlertRules::keywordCount_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("blanks only") << QStringLiteral(" \t  ") << 0;
    QTest::newRow("one word with blanks around") << QStringLiteral("  lamp  ") << 1;
    QTest::newRow("two words") << QStringLiteral("red car") << 2;
    QTest::newRow("run of blanks is one break") << QStringLiteral("red \t\r\n car") << 2;
    // The literal is split because a hex escape takes every hex digit that follows: written as
    // one, \x01ca would be read as a single character.
    QTest::newRow("control character separates") << QStringLiteral("red\x01"
                                                                   "car")
                                                 << 2;
    QTest::newRow("quoted phrase is one word") << QStringLiteral("\"red sports car\"") << 1;
    QTest::newRow("quoted phrase and a word") << QStringLiteral("\"red car\" toy") << 2;
    // Two quotes in a row inside a phrase stand for a quote character and do not close it, so the
    // blanks around them still belong to the one phrase.
    QTest::newRow("doubled quote stays inside") << QStringLiteral("\"say \"\"hi there\"\" now\"") << 1;
    QTest::newRow("unclosed quote runs to the end") << QStringLiteral("\"red car toy") << 1;
    // A closing quote ends the word even with no blank behind it, so toy counts as a second one.
    QTest::newRow("word right after closing quote") << QStringLiteral("\"red car\"toy") << 2;
    // A quote opens a phrase only at the start of a word. Here the blank still separates, giving
    // a"b and c".
    QTest::newRow("quote inside a plain word is plain") << QStringLiteral("a\"b c\"") << 2;
    QTest::newRow("empty quotes are a word") << QStringLiteral("\"\" lamp") << 2;
    // Counting stops at the NUL, so shade is not seen; without the NUL the count would be 2.
    QTest::newRow("NUL ends the text") << (QStringLiteral("lamp") + QChar(0) + QStringLiteral(" shade")) << 1;
}

void TestAlertRules::keywordCount()
{
    QFETCH(QString, keywords);
    QFETCH(int, count);
    QCOMPARE(quorvel::keywordCount(keywords), count);
}

void TestAlertRules::newAlertName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("issue");
    // The issue travels as an int, so the enum needs no registration as a meta type to serve as a
    // column.
    const auto issue = [](NewAlertNameIssue i) { return static_cast<int>(i); };
    QTest::newRow("plain") << QStringLiteral("Lamps") << issue(NewAlertNameIssue::None);
    QTest::newRow("cancelled") << QString() << issue(NewAlertNameIssue::Blank);
    QTest::newRow("blanks") << QStringLiteral("   ") << issue(NewAlertNameIssue::Blank);
    QTest::newRow("wholesale") << QStringLiteral("lamps wholesale") << issue(NewAlertNameIssue::Wholesale);
    // The search for wholesale heeds case but not word limits: a capital W passes, while
    // nonwholesaler is refused.
    QTest::newRow("Wholesale capital is fine") << QStringLiteral("Wholesale lamps") << issue(NewAlertNameIssue::None);
    QTest::newRow("inside a word") << QStringLiteral("nonwholesaler") << issue(NewAlertNameIssue::Wholesale);
    QTest::newRow("-list") << QStringLiteral("lamps -list") << issue(NewAlertNameIssue::ListTerm);
    QTest::newRow("100 characters") << QString(100, QLatin1Char('n')) << issue(NewAlertNameIssue::None);
    // 103 characters are typed, but the limit of 100 applies after trimming.
    QTest::newRow("100 after trimming") << (QStringLiteral("  ") + QString(100, QLatin1Char('n')) + QStringLiteral(" "))
                                        << issue(NewAlertNameIssue::None);
    QTest::newRow("101 characters") << QString(101, QLatin1Char('n')) << issue(NewAlertNameIssue::TooLong);
    // 60 characters outside the basic plane are 120 UTF-16 units.
    QString wide;
    // Counting UTF-16 units would give 120 and refuse this name; counting characters gives 60.
    for (int i = 0; i < 60; ++i)
        wide += QString::fromUcs4(U"\U0001F4A1");
    QTest::newRow("counted in characters") << wide << issue(NewAlertNameIssue::None);
}

void TestAlertRules::newAlertName()
{
    QFETCH(QString, typed);
    QFETCH(int, issue);
    QCOMPARE(static_cast<int>(checkNewAlertName(typed)), issue);
}

// Each refused row breaks a single rule, so the table does not settle which message wins when
// several are broken.
void TestAlertRules::saveRefusal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<bool>("misspellings");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("refusal");
    // An empty refusal means the alert may be saved.
    const QString ok;
    QTest::newRow("fine") << "Lamps"
                          << "brass lamp" << false << "12,50" << ok;
    QTest::newRow("misspellings with one word") << "Lamps"
                                                << "lamp" << true << "" << ok;
    // Allowed because the quoted phrase counts as one keyword; the same two words without quotes
    // are refused in the next row.
    QTest::newRow("misspellings with a quoted phrase") << "Lamps"
                                                       << "\"brass lamp\"" << true << "" << ok;
    QTest::newRow("misspellings with two words") << "Lamps"
                                                 << "brass lamp" << true << ""
                                                 << "You can only have one keyword using the mispelling option";
    QTest::newRow("blank keywords") << "Lamps"
                                    << "   " << false << ""
                                    << "You must enter keyword(s) to search for";
    QTest::newRow("empty name") << ""
                                << "lamp" << false << ""
                                << "You must enter a name for the alert";
    QTest::newRow("long name") << QString(101, QLatin1Char('n')) << "lamp" << false << ""
                               << "The alert name can be at most 100 characters long";
    // One character over the limit of 255.
    QTest::newRow("long keywords") << "Lamps" << QString(256, QLatin1Char('k')) << false << ""
                                   << "The keywords can be at most 255 characters long";
    QTest::newRow("long price") << "Lamps"
                                << "lamp" << false << "12345678901"
                                << "A price can be at most 10 characters long";
    QTest::newRow("BEL in the name")
        << "Lamps\a"
        << "lamp" << false << ""
        << "The alert name holds the control character U+0007\nPlease remove it and try again";
    QTest::newRow("direction mark in the name") << "\u202Espmal"
                                                << "lamp" << false << ""
                                                << "The alert name holds the direction mark U+202E\nPlease remove it "
                                                   "and try again";
    // The length 5 is passed so that the NUL becomes part of the text; without it, fromUtf16()
    // would stop at the NUL and yield plain lamp.
    QTest::newRow("NUL in the keywords") << "Lamps" << QString::fromUtf16(u"lamp\0", 5) << false << ""
                                         << "The keywords hold the control character U+0000\nPlease remove it and "
                                            "try again";
    // A tab is a control character too, but it counts as a blank between keywords and is not
    // refused.
    QTest::newRow("tab in the keywords: a blank") << "Lamps"
                                                  << "brass\tlamp" << false << "" << ok;
    QTest::newRow("price of 10") << "Lamps"
                                 << "lamp" << false << "1234567890" << ok;
}

void TestAlertRules::saveRefusal()
{
    QFETCH(QString, name);
    QFETCH(QString, keywords);
    QFETCH(bool, misspellings);
    QFETCH(QString, price);
    QFETCH(QString, refusal);
    AlertRecord alert;
    alert.name = name;
    alert.keywords = keywords;
    alert.includeMisspellings = misspellings;
    // The price under test goes into maxPrice; the fields not set here keep the record's defaults.
    alert.maxPrice = price;
    QCOMPARE(quorvel::saveRefusal(alert), refusal);
}

QUORVEL_TEST_MAIN(TestAlertRules)
#include "tst_alertrules.moc"
