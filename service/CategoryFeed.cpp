/*
 * Writes a category tree as an XML listing and packs it into a ZIP archive, all in memory.
 * CategoryFeedArchive passes the XML from WriteCategoryXml straight to ZipOneFile, and a failure
 * while packing comes out as an empty byte array.
 */
#include "CategoryFeed.h"

#include "SearchAnswer.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <quazip.h>
#include <quazipfile.h>

namespace quorvel::service {

namespace {

QString Flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The import expects twelve child elements, so a new field or a dropped one changes the format and
// not just the contents.
void WriteCategory(QXmlStreamWriter& xml, const Category& c)
{
    xml.writeStartElement(QStringLiteral("Category"));
    xml.writeTextElement(QStringLiteral("BestOfferEnabled"), Flag(c.bestOfferEnabled));
    xml.writeTextElement(QStringLiteral("AutoPayEnabled"), Flag(c.autoPayEnabled));
    xml.writeTextElement(QStringLiteral("CategoryID"), QString::number(c.id));
    xml.writeTextElement(QStringLiteral("CategoryLevel"), QString::number(c.level));
    xml.writeTextElement(QStringLiteral("CategoryName"), XmlSafe(c.name));
    xml.writeTextElement(QStringLiteral("CategoryParentID"), QString::number(c.parentId));
    xml.writeTextElement(QStringLiteral("Expired"), Flag(c.expired));
    xml.writeTextElement(QStringLiteral("IntlAutosFixedCat"), Flag(c.intlAutosFixed));
    xml.writeTextElement(QStringLiteral("Virtual"), Flag(c.virtualCategory));
    xml.writeTextElement(QStringLiteral("LeafCategory"), Flag(c.leaf));
    xml.writeTextElement(QStringLiteral("ORPA"), Flag(c.orpa));
    xml.writeTextElement(QStringLiteral("LSD"), Flag(c.lsd));
    xml.writeEndElement();
}

} // namespace

QByteArray WriteCategoryXml(const CategoryTree& tree, qint64 nowMs)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("CategoryListResponse"));
    xml.writeTextElement(QStringLiteral("Timestamp"), ServiceTime(nowMs));
    xml.writeTextElement(QStringLiteral("Ack"), QStringLiteral("Success"));
    xml.writeTextElement(QStringLiteral("Version"), QStringLiteral(QUORVEL_VERSION));
    xml.writeTextElement(QStringLiteral("Build"), QStringLiteral("quorvel-service"));
    // Must stay the fifth child of the root, where the import looks for the list: Timestamp, Ack,
    // Version and Build are the four before it. Anything new belongs after the array.
    xml.writeStartElement(QStringLiteral("CategoryArray"));
    for (const Category& c : tree.all())
        WriteCategory(xml, c);
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("CategoryCount"), QString::number(tree.all().size()));
    xml.writeTextElement(QStringLiteral("UpdateTime"), ServiceTime(nowMs));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray ZipOneFile(const QString& fileName, const QByteArray& contents)
{
    // Declared before the archive, which writes into it, so that it is destroyed after it.
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    QuaZipFile file(&zip);
    // A short write counts as a failure, so a truncated listing is not passed on. Empty contents
    // are accepted, as 0 bytes written equals their size.
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(fileName)) || file.write(contents) != contents.size())
        return {};
    // Closing finishes the entry and can fail by itself, so the error is asked for afterwards. The
    // entry has to be closed before the archive is.
    file.close();
    if (file.getZipError() != UNZ_OK)
        return {};
    // Writes the archive's central directory. The buffer holds a readable ZIP only after this,
    // which is why its data is taken last.
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        return {};
    return buffer.data();
}

QByteArray CategoryFeedArchive(const CategoryTree& tree, qint64 nowMs)
{
    return ZipOneFile(QStringLiteral("cats.xml"), WriteCategoryXml(tree, nowMs));
}

} // namespace quorvel::service
