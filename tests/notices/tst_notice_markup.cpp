/*
 * Checks how noticeMarkupToRichText turns the loose tag dialect of the notices into rich text, and
 * how noticeColour turns colour names into hex values. The tables compare whole strings, so
 * attribute order, lower-case tags and the spelling of entities are part of what callers can rely
 * on. The last test works differently: it loads the result into a QTextDocument and checks the
 * words a reader sees and the links that exist.
 */
#include "TempHome.h"
#include "notices/NoticeWindowMarkup.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace quorvel;

// Qt Test pairs a _data slot with its test by name and runs the test once per row. Renaming one
// without the other leaves QFETCH with no column to read. The class has no fields, so rows cannot
// affect one another.
class TestNoticeMarkup : public QObject
{
    Q_OBJECT
private slots:
    void translates_data();
    void translates();
    void missingFacesLeftOut_data();
    void missingFacesLeftOut();
    void colourNames_data();
    void colourNames();
    void outsideTextStaysText_data();
    void outsideTextStaysText();
};

void TestNoticeMarkup::translates_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("richText");

    QTest::newRow("plain text") << "5 new auction(s) found."
                                << "5 new auction(s) found.";
    QTest::newRow("bold") << "<b>x</b>"
                          << "<b>x</b>";
    // Tag names match in either case and come out in lower case, so an opening and a closing tag
    // may differ in case.
    QTest::newRow("bold in capitals, closed in lower case") << "<B>x</b>"
                                                            << "<b>x</b>";
    QTest::newRow("italic") << "<I>Alert</I>"
                            << "<i>Alert</i>";
    QTest::newRow("line breaks") << "a<br>b<BR>c<br/>d<br />e"
                                 << "a<br>b<br>c<br>d<br>e";
    // The palette's red is #c80000, not full ff0000. Attributes come out in the order colour,
    // size, face, with their names in lower case.
    QTest::newRow("font with colour, size and face")
        << "<FONT color=\"clRed\" size=\"3\" face=\"Impact\">Quorvel</FONT>"
        << "<font color=\"#c80000\" size=\"3\" face=\"Impact\">Quorvel</font>";
    QTest::newRow("font closed in lower case") << "<FONT color=\"clBlack\">n</font>"
                                               << "<font color=\"#000000\">n</font>";
    QTest::newRow("lower-case colour name") << "<FONT color=\"clred\">Error</font>"
                                            << "<font color=\"#c80000\">Error</font>";
    QTest::newRow("maroon") << "<font COLOR=\"clMaroon\">w</FONT>"
                            << "<font color=\"#800000\">w</font>";
    // An unknown colour costs only its own attribute: the face beside it stays, spelled as it was
    // written.
    QTest::newRow("unknown colour left out") << "<FONT color=\"clPink\" face=\"ARIAL\">p</FONT>"
                                             << "<font face=\"ARIAL\">p</font>";
    // Size 12 is dropped while size 3 above is kept. The bare font tag remains, so the closing tag
    // still has its partner.
    QTest::newRow("size out of range left out") << "<FONT size=\"12\">s</FONT>"
                                                << "<font>s</font>";
    // The dialect joins the tag name and its attribute into one word. The blank has to be put in,
    // or Qt would not see a link.
    QTest::newRow("link written without a blank") << "<ahref=\"42\">Click here</a>"
                                                  << "<a href=\"42\">Click here</a>";
    QTest::newRow("link closed in capitals") << "<AHREF=\"7\">here</A>"
                                             << "<a href=\"7\">here</a>";
    QTest::newRow("link written with a blank") << "<a href=\"9\">x</a>"
                                               << "<a href=\"9\">x</a>";
    QTest::newRow("other attributes of a link dropped") << "<ahref=\"1\" onclick=\"steal()\">x</a>"
                                                        << "<a href=\"1\">x</a>";
    // A value opened by a single quote runs to the next single quote. The double quotes inside it
    // are therefore data and come out as entities, which keeps them within the target.
    QTest::newRow("quote inside a link target cannot leave it") << "<ahref='1\" onmouseover=\"x'>y</a>"
                                                                << "<a href=\"1&quot; onmouseover=&quot;x\">y</a>";
    // A closing bracket inside quotes does not end the tag, so the scan has to keep track of
    // quotes.
    QTest::newRow("'>' inside a quoted value") << "<ahref=\"a>b\">y</a>"
                                               << "<a href=\"a&gt;b\">y</a>";
    // A tag outside the known set is escaped rather than removed, so the reader still sees what
    // was written.
    QTest::newRow("unknown tag shown as text") << "<script>alert(1)</script>"
                                               << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("picture tag shown as text") << "<img src=x onerror=y>"
                                               << "&lt;img src=x onerror=y&gt;";
    // A known letter at the start is not enough: b1 begins like the bold tag but is another name.
    QTest::newRow("tag name must end") << "<b1>x"
                                       << "&lt;b1&gt;x";
    QTest::newRow("unclosed tag at the end") << "x <b"
                                             << "x &lt;b";
    QTest::newRow("lone brackets") << "1 < 2 > 0"
                                   << "1 &lt; 2 &gt; 0";
    // Named, decimal and hexadecimal entities pass through as they are. Escaping their ampersand
    // again would show the entity's code instead of its character.
    QTest::newRow("entities kept") << "&lt;b&gt; &amp; &#39; &#x41;"
                                   << "&lt;b&gt; &amp; &#39; &#x41;";
    // Neither ampersand here begins a complete entity, so both are escaped.
    QTest::newRow("bare ampersand escaped") << "AT&T & co"
                                            << "AT&amp;T &amp; co";
    // The semicolon, the brace and the brackets go while the letters around them stay, so the x
    // joins on to give Arialx.
    QTest::newRow("unsafe face characters removed") << "<FONT face=\"Arial;}<x>\">f</FONT>"
                                                    << "<font face=\"Arialx\">f</font>";
    QTest::newRow("face list") << "<FONT face=\"Impact, Arial\">f</FONT>"
                               << "<font face=\"Impact,Arial\">f</font>";
    QTest::newRow("new-items notice")
        << "<FONT color=\"clRed\" size=\"3\" face=\"Impact\">Quorvel</FONT><B><FONT color=\"clRed\" "
           "size=\"3\" face=\"ARIAL\"><I>Alert</I></FONT></B><br><b><FONT color=\"clBlack\">New "
           "Items: Lego</font></b><br>3 new auction(s) found.<br><ahref=\"12\">Click here to view "
           "the results</a>"
        << "<font color=\"#c80000\" size=\"3\" face=\"Impact\">Quorvel</font><b><font "
           "color=\"#c80000\" size=\"3\" face=\"ARIAL\"><i>Alert</i></font></b><br><b><font "
           "color=\"#000000\">New Items: Lego</font></b><br>3 new auction(s) found.<br><a "
           "href=\"12\">Click here to view the results</a>";
}

// No face filter is passed here, so the rows expect Impact to stay whatever fonts the machine has.
void TestNoticeMarkup::translates()
{
    QFETCH(QString, markup);
    QFETCH(QString, richText);
    QCOMPARE(noticeMarkupToRichText(markup), richText);
}

void TestNoticeMarkup::missingFacesLeftOut_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("richText");

    QTest::newRow("missing face") << "<FONT color=\"clRed\" face=\"Impact\">Q</FONT>"
                                  << "<font color=\"#c80000\">Q</font>";
    QTest::newRow("installed face") << "<FONT face=\"ARIAL\">A</FONT>"
                                    << "<font face=\"ARIAL\">A</font>";
    // The filter is asked about each name in the list, not about the list as a whole: of three
    // names one is left. When none is left, as in the first row, the whole attribute goes.
    QTest::newRow("list keeps the installed ones") << "<FONT face=\"Impact,Arial,Nope\">A</FONT>"
                                                   << "<font face=\"Arial\">A</font>";
}

void TestNoticeMarkup::missingFacesLeftOut()
{
    QFETCH(QString, markup);
    QFETCH(QString, richText);
    // Stands in for the machine's fonts, with Arial, in any case, as the one installed face. This
    // keeps the rows the same on every system.
    const auto installed = [](const QString& face) {
        return face.compare(QLatin1String("arial"), Qt::CaseInsensitive) == 0;
    };
    QCOMPARE(noticeMarkupToRichText(markup, installed), richText);
}

// An empty result means "no colour". Names match in any case, but a colour word without the cl
// prefix gives nothing.
void TestNoticeMarkup::colourNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colour");

    QTest::newRow("clRed") << "clRed"
                           << "#c80000";
    QTest::newRow("clred") << "clred"
                           << "#c80000";
    QTest::newRow("CLRED") << "CLRED"
                           << "#c80000";
    QTest::newRow("clBlack") << "clBlack"
                             << "#000000";
    QTest::newRow("clMaroon") << "clMaroon"
                              << "#800000";
    QTest::newRow("clNavy") << "clNavy"
                            << "#000080";
    QTest::newRow("clGreen") << "clGreen"
                             << "#008000";
    QTest::newRow("hex") << "#00AAff"
                         << "#00aaff";
    // Only the six-digit form is taken, though three digits are valid in style sheets.
    QTest::newRow("short hex") << "#0af"
                               << "";
    QTest::newRow("plain colour word") << "red"
                                       << "";
    QTest::newRow("style injection") << "red;background:url(x)"
                                     << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNoticeMarkup::colourNames()
{
    QFETCH(QString, name);
    QFETCH(QString, colour);
    QCOMPARE(noticeColour(name), colour);
}

void TestNoticeMarkup::outsideTextStaysText_data()
{
    QTest::addColumn<QString>("outside");

    QTest::newRow("markup in a name") << "<b>Lego</b> <ahref=\"99\">x</a>";
    QTest::newRow("script") << "<script>alert('x')</script>";
    // Escaping turns the leading ampersand into an entity of its own, so the text must be decoded
    // exactly once to read as it was typed.
    QTest::newRow("entity-looking text") << "&lt;i&gt; & more";
    QTest::newRow("quotes and brackets") << "\"a\" > 'b' < c";
}

void TestNoticeMarkup::outsideTextStaysText()
{
    // Outside text goes into a notice escaped; what the user reads is that
    // text exactly, with no tag of it taking effect.
    QFETCH(QString, outside);
    // The outside text sits inside open bold and font tags, with the notice's own link after it,
    // so a tag that took effect would change the text or the links.
    const QString markup = "<b><FONT color=\"clred\">Error: " + outside.toHtmlEscaped()
                           + "</font></b><br>Click <ahref=\"5\">here</a>";

    QTextDocument document;
    document.setHtml(noticeMarkupToRichText(markup));
    QCOMPARE(document.toPlainText(), "Error: " + outside + "\nClick here");
    QStringList links;
    // Qt keeps a link as a character format on a run of text, so each fragment is asked for its
    // target. Only the notice's own 5 may turn up, not the 99 from the first row.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isAnchor())
                links << format.anchorHref();
        }
    }
    QCOMPARE(links, QStringList{QStringLiteral("5")});
}

QUORVEL_TEST_GUI_MAIN(TestNoticeMarkup)
#include "tst_notice_markup.moc"
