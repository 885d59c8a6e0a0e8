/*
 * Rewrites the notice markup as Qt rich text in one pass from left to right.
 * noticeMarkupToRichText looks for each '<', tagEnd finds where that tag stops, parseTag splits
 * its inside into a name and attributes, and translateTag builds a fresh tag from the values it
 * accepts. Nothing of a source tag is copied as it stands, and the text between tags goes through
 * escapeText. An empty string from translateTag is the signal that the '<' was ordinary text.
 */
#include "notices/NoticeWindowMarkup.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace quorvel {

namespace {

struct Attribute
{
    QString name; // lower case
    QString value; // as written, without quotes
};

// An empty name marks a tag that parseTag rejected; translateTag then matches nothing and returns
// an empty string.
struct Tag
{
    QString name; // lower case
    bool closing = false;
    QList<Attribute> attributes;
};

bool isEntityAt(const QString& text, qsizetype at)
{
    // The match has to begin exactly at the '&' asked about. Were it free to search onwards, the
    // bare '&' in "a & b &lt;" would pass because of the entity after it. Names are checked by
    // shape only, so "&foo;" counts as an entity too.
    static const QRegularExpression entity(
        QStringLiteral("\\G&(?:#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    return entity.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// Text for rich text: markup characters escaped, entities already there kept.
QString escapeText(const QString& text)
{
    // "AT&T" becomes "AT&amp;T" while "&lt;" stays as it is, so escaping a text a second time
    // changes nothing.
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("&quot;");
        else if (c == QLatin1Char('&') && !isEntityAt(text, at))
            out += QStringLiteral("&amp;");
        else
            out += c;
    }
    return out;
}

// Index of the '>' closing the tag opened at `open`, skipping quoted values;
// -1 when the tag never closes.
qsizetype tagEnd(const QString& markup, qsizetype open)
{
    // Null while outside quotes, otherwise the quote character that has to come again. The other
    // kind of quote, '<' and '>' are plain characters until then, so <font face="a>b"> ends at its
    // second '>'.
    QChar quote;
    for (qsizetype at = open + 1; at < markup.size(); ++at) {
        const QChar c = markup.at(at);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return at;
        } else if (c == QLatin1Char('<')) {
            // A second '<' means the first opened no tag: in "1 < 2 <b>x</b>" the first is given
            // up and the <b> is still found by the caller's next steps.
            return -1;
        }
    }
    return -1;
}

QList<Attribute> parseAttributes(const QString& text)
{
    // Groups 2, 3 and 4 hold a double-quoted, a single-quoted and a bare value. At most one of
    // them takes part in a match and the others read as empty, so trying them in turn finds the
    // value. An attribute with no value is kept with an empty one.
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z][A-Za-z0-9-]*)\\s*(?:=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
    QList<Attribute> attributes;
    auto matches = attribute.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        QString value = match.captured(2);
        if (value.isEmpty())
            value = match.captured(3);
        if (value.isEmpty())
            value = match.captured(4);
        attributes.append({match.captured(1).toLower(), value});
    }
    return attributes;
}

// Reads the inside of a tag ("FONT color=..", "/b", "ahref=..").
Tag parseTag(QString inside)
{
    Tag tag;
    inside = inside.trimmed();
    // Dropping the final slash lets "br/" and "br /" both read as "br".
    if (inside.endsWith(QLatin1Char('/')))
        inside.chop(1);
    if (inside.startsWith(QLatin1Char('/'))) {
        tag.closing = true;
        inside = inside.mid(1).trimmed();
    }
    // Links are written with no blank between the tag name and "href".
    if (!tag.closing && inside.startsWith(QLatin1String("ahref"), Qt::CaseInsensitive))
        inside.insert(1, QLatin1Char(' '));
    // With the blank put in, ahref="12" gives the name "a" and leaves href="12" for
    // parseAttributes.
    qsizetype nameEnd = 0;
    while (nameEnd < inside.size() && inside.at(nameEnd).isLetter())
        ++nameEnd;
    tag.name = inside.left(nameEnd).toLower();
    if (nameEnd < inside.size() && !inside.at(nameEnd).isSpace())
        tag.name.clear(); // "<b1>" is no tag of the markup
    // A closing tag may hold nothing but its name: "/b x" loses its name and is shown as text.
    if (!tag.closing)
        tag.attributes = parseAttributes(inside.mid(nameEnd));
    else if (!inside.mid(nameEnd).trimmed().isEmpty())
        tag.name.clear();
    return tag;
}

// The first of several attributes with the same name wins. A missing attribute and an empty one
// look alike to the caller.
QString attributeValue(const Tag& tag, const QString& name)
{
    for (const Attribute& attribute : tag.attributes) {
        if (attribute.name == name)
            return attribute.value;
    }
    return {};
}

// The faces of a face list that are safe to write and, when asked, installed.
QString usableFaces(const QString& faces, const FontFaceAvailable& faceAvailable)
{
    // Other characters are removed, not the whole face, and faceAvailable is asked about the name
    // that remains. Quotes and angle brackets are among those removed, which is why fontTag can
    // write the result without escapeText.
    static const QRegularExpression unsafeInFace(QStringLiteral("[^A-Za-z0-9 _-]"));
    QStringList usable;
    for (QString face : faces.split(QLatin1Char(','))) {
        face = face.remove(unsafeInFace).trimmed();
        if (!face.isEmpty() && (!faceAvailable || faceAvailable(face)))
            usable << face;
    }
    return usable.join(QLatin1Char(','));
}

// Writes the tag even when no attribute is accepted, because the </font> that follows is
// translated on its own and needs its partner.
QString fontTag(const Tag& tag, const FontFaceAvailable& faceAvailable)
{
    // One digit from 1 to 7 with an optional sign: "3" and "+2" pass, "8" and "12" are left out.
    static const QRegularExpression size(QStringLiteral("^[+-]?[1-7]$"));
    QString out = QStringLiteral("<font");
    const QString colour = noticeColour(attributeValue(tag, QStringLiteral("color")));
    if (!colour.isEmpty())
        out += QStringLiteral(" color=\"%1\"").arg(colour);
    const QString fontSize = attributeValue(tag, QStringLiteral("size")).trimmed();
    if (size.match(fontSize).hasMatch())
        out += QStringLiteral(" size=\"%1\"").arg(fontSize);
    const QString face = usableFaces(attributeValue(tag, QStringLiteral("face")), faceAvailable);
    if (!face.isEmpty())
        out += QStringLiteral(" face=\"%1\"").arg(face);
    return out + QLatin1Char('>');
}

// The rich text for a tag of the markup; empty when the tag is not one.
QString translateTag(const Tag& tag, const FontFaceAvailable& faceAvailable)
{
    // The tags that have a closing form. "br" is not among them, so "</br>" is shown as text.
    static const QStringList paired = {QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("font"),
                                       QStringLiteral("a")};
    if (tag.closing)
        return paired.contains(tag.name) ? QStringLiteral("</%1>").arg(tag.name) : QString();
    if (tag.name == QLatin1String("b") || tag.name == QLatin1String("i"))
        return QStringLiteral("<%1>").arg(tag.name);
    if (tag.name == QLatin1String("br"))
        return QStringLiteral("<br>");
    if (tag.name == QLatin1String("font"))
        return fontTag(tag, faceAvailable);
    // The target is free text, unlike the checked values in fontTag, so it needs escaping: a '"'
    // from a single-quoted value would otherwise end the attribute.
    if (tag.name == QLatin1String("a"))
        return QStringLiteral("<a href=\"%1\">").arg(escapeText(attributeValue(tag, QStringLiteral("href"))));
    return {};
}

} // namespace

QString noticeColour(const QString& name)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("clblack"), QStringLiteral("#000000")},
        {QStringLiteral("clmaroon"), QStringLiteral("#800000")},
        {QStringLiteral("clgreen"), QStringLiteral("#008000")},
        {QStringLiteral("clolive"), QStringLiteral("#808000")},
        {QStringLiteral("clnavy"), QStringLiteral("#000080")},
        {QStringLiteral("clpurple"), QStringLiteral("#800080")},
        {QStringLiteral("clteal"), QStringLiteral("#008080")},
        {QStringLiteral("clgray"), QStringLiteral("#808080")},
        {QStringLiteral("clsilver"), QStringLiteral("#c0c0c0")},
        // Darker than pure red (4:1 on white): red text is read on the light
        // notice paper, at 4.5:1 at least.
        {QStringLiteral("clred"), QStringLiteral("#c80000")},
        {QStringLiteral("cllime"), QStringLiteral("#00ff00")},
        {QStringLiteral("clyellow"), QStringLiteral("#ffff00")},
        {QStringLiteral("clblue"), QStringLiteral("#0000ff")},
        {QStringLiteral("clfuchsia"), QStringLiteral("#ff00ff")},
        {QStringLiteral("claqua"), QStringLiteral("#00ffff")},
        {QStringLiteral("clwhite"), QStringLiteral("#ffffff")},
    };
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // Trimming and lower case come before both lookups, so " clRed " finds "clred" and "#FF00AA"
    // comes back as "#ff00aa". The keys of the table must therefore be lower case.
    const QString key = name.trimmed().toLower();
    if (hex.match(key).hasMatch())
        return key;
    return named.value(key);
}

// Everything before textStart is already in the output, and what lies from textStart to `at` is
// text still waiting to be escaped. For "a<b>c" the '<' is at 1 and the '>' at 3: "a" and "<b>"
// are written, both positions move to 4, and the last step adds "c".
QString noticeMarkupToRichText(const QString& markup, const FontFaceAvailable& faceAvailable)
{
    QString out;
    qsizetype textStart = 0;
    qsizetype at = 0;
    while (at < markup.size()) {
        if (markup.at(at) != QLatin1Char('<')) {
            ++at;
            continue;
        }
        const qsizetype end = tagEnd(markup, at);
        const QString translated = end < 0 ? QString()
                                           : translateTag(parseTag(markup.mid(at + 1, end - at - 1)), faceAvailable);
        // Only `at` moves on here. textStart stays, so the '<' is escaped together with the text
        // around it, and a tag further on is still found.
        if (translated.isEmpty()) {
            ++at; // not a tag of the markup: its '<' is shown as text
            continue;
        }
        out += escapeText(markup.mid(textStart, at - textStart));
        out += translated;
        at = end + 1;
        textStart = at;
    }
    // Writes the text after the last tag, or the whole markup when no tag was recognised.
    out += escapeText(markup.mid(textStart));
    return out;
}

} // namespace quorvel
