/*
 * Calls the functions that build notices with fixed arguments and compares the markup they return
 * with literals. The calls happen while readsAsWritten_data() fills the table, so readsAsWritten()
 * has just two finished strings to compare for each row. A further case needs a new row and no new
 * test code. The rows share no state, and their order does not matter.
 */
#include "TempHome.h"
#include "checking/Notices.h"

#include <QtTest>

using namespace quorvel;

// The notices word for word as the user reads them. The expected texts are
// written out here, not built with the routines under test, so a changed
// word, tag or quote fails.
class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void readsAsWritten_data();
    void readsAsWritten();
};

void TestNotices::readsAsWritten_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("Brass Lots");

    // The 7 comes back as the link's target and the 2 as the count in the text. The raw literals
    // are joined by the compiler, so a space at the end of one piece is part of the expected text.
    QTest::newRow("new items") << newItemsNotice(name, 7, 2)
                               << R"(<FONT color="clRed" size="3" face="Impact">Quorvel</FONT><B><FONT color="clRed" )"
                                  R"(size="3" face="ARIAL"><I>Alert</I></FONT></B><br><b><FONT color="clBlack">New )"
                                  R"(Items: Brass Lots</font></b><br>2 new auction(s) found.<br><ahref="7">Click )"
                                  R"(here to view the results</a>)";
    // The limit is a number, while the total found is passed as text.
    QTest::newRow("totals warning") << totalsWarning(name, 7, 100, QStringLiteral("250"))
                                    << R"(<b><FONT color="clMaroon">Warning: Brass Lots</font></b><br>Details: This )"
                                       R"(alert contains more then 100 results (250 found) please refine your )"
                                       R"(search.<br>Click <ahref="7">here</a> to change your settings)";
    QTest::newRow("error notice") << errorNotice(name, 7, QStringLiteral("10019"), QStringLiteral("Error"),
                                                 QStringLiteral("Invalid price."))
                                  << R"(<b><FONT color="clred">Error: Brass Lots (10019)</font></b><br>Severity: )"
                                     R"(Error<br>Details: Invalid price.<br>Click <ahref="7">here</a> to change your )"
                                     R"(settings)";
    // This notice takes no alert number, so its text holds no link.
    QTest::newRow("refusal") << refusalNotice(name)
                             << R"(<b><FONT color="clred">Error: Brass Lots</font></b><br>You failed to specify )"
                                R"(keyword(s) or category for this search. Edit your alert and try again.)";
    // Has the layout of the error notice, with "unreadable answer" in place of the code and the
    // cause after a fixed sentence.
    QTest::newRow("unreadable answer")
        << unreadableAnswerNotice(name, 7, QStringLiteral("an item has no start time"))
        << R"(<b><FONT color="clred">Error: Brass Lots (unreadable answer)</font></b><br>Severity: Error<br>)"
           R"(Details: The answer could not be read: an item has no start time<br>Click <ahref="7">here</a> to )"
           R"(change your settings)";
    // Text from the service is escaped; it can add no markup or link.
    QTest::newRow("service text escaped")
        << errorNotice(name, 12, QStringLiteral("<1>"), QStringLiteral("\"x\""), QStringLiteral("<ahref=\"9\">&"))
        << R"(<b><FONT color="clred">Error: Brass Lots (&lt;1&gt;)</font></b><br>Severity: &quot;x&quot;<br>)"
           R"(Details: &lt;ahref=&quot;9&quot;&gt;&amp;<br>Click <ahref="12">here</a> to change your settings)";
    // The total need not be a number: "1<2" is put in as it came, with just the < escaped to &lt;.
    QTest::newRow("total as received")
        << totalsWarning(name, 3, 100, QStringLiteral("1<2"))
        << R"(<b><FONT color="clMaroon">Warning: Brass Lots</font></b><br>Details: This alert contains more then )"
           R"(100 results (1&lt;2 found) please refine your search.<br>Click <ahref="3">here</a> to change your )"
           R"(settings)";
}

void TestNotices::readsAsWritten()
{
    // The names and types given here must match the columns added in the data function, or the
    // fetch fails at run time.
    QFETCH(QString, notice);
    QFETCH(QString, expected);
    QCOMPARE(notice, expected);
}

QUORVEL_TEST_MAIN(TestNotices)
#include "tst_notices.moc"
