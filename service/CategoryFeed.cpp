/*
 * Turns a category tree into the XML listing and packs it into a ZIP, all in memory.
 * categoryFeedArchive() chains the two steps: writeCategoryXml() writes a fixed head, then one
 * element per category in the tree's own order, and zipOneFile() wraps the resulting bytes as a
 * single entry.
 */
#include "CategoryFeed.h"

#include "SearchAnswer.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <quazip.h>
#include <quazipfile.h>

namespace quorvel::service {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void writeCategory(QXmlStreamWriter& xml, const Category& c)
{
    xml.writeStartElement(QStringLiteral("Category"));
    xml.writeTextElement(QStringLiteral("BestOfferEnabled"), flag(c.bestOfferEnabled));
    xml.writeTextElement(QStringLiteral("AutoPayEnabled"), flag(c.autoPayEnabled));
    xml.writeTextElement(QStringLiteral("CategoryID"), QString::number(c.id));
    xml.writeTextElement(QStringLiteral("CategoryLevel"), QString::number(c.level));
    xml.writeTextElement(QStringLiteral("CategoryName"), xmlSafe(c.name));
    xml.writeTextElement(QStringLiteral("CategoryParentID"), QString::number(c.parentId));
    xml.writeTextElement(QStringLiteral("Expired"), flag(c.expired));
    xml.writeTextElement(QStringLiteral("IntlAutosFixedCat"), flag(c.intlAutosFixed));
    xml.writeTextElement(QStringLiteral("Virtual"), flag(c.virtualCategory));
    xml.writeTextElement(QStringLiteral("LeafCategory"), flag(c.leaf));
    xml.writeTextElement(QStringLiteral("ORPA"), flag(c.orpa));
    xml.writeTextElement(QStringLiteral("LSD"), flag(c.lsd));
    xml.writeEndElement();
}

} // namespace

QByteArray writeCategoryXml(const CategoryTree& tree, qint64 nowMs)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("CategoryListResponse"));
    xml.writeTextElement(QStringLiteral("Timestamp"), serviceTime(nowMs));
    xml.writeTextElement(QStringLiteral("Ack"), QStringLiteral("Success"));
    xml.writeTextElement(QStringLiteral("Version"), QStringLiteral(QUORVEL_VERSION));
    xml.writeTextElement(QStringLiteral("Build"), QStringLiteral("quorvel-service"));
    // Four elements are written before this one, which makes it the fifth child of the root, where
    // the import looks for the list. A new element ahead of it would break that.
    xml.writeStartElement(QStringLiteral("CategoryArray"));
    for (const Category& c : tree.all())
        writeCategory(xml, c);
    xml.writeEndElement();
    // Taken from the same list as the loop above, so the count matches the Category elements
    // written, expired ones included.
    xml.writeTextElement(QStringLiteral("CategoryCount"), QString::number(tree.all().size()));
    xml.writeTextElement(QStringLiteral("UpdateTime"), serviceTime(nowMs));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray zipOneFile(const QString& fileName, const QByteArray& contents)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    QuaZipFile file(&zip);
    // A short write counts as failure too, so a truncated entry is never returned as an archive.
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(fileName)) || file.write(contents) != contents.size())
        return {};
    // The entry has to be closed before the archive, and the archive before the buffer is read:
    // closing the archive writes the ZIP's central directory, without which the bytes are no
    // readable ZIP. Errors can surface at either close, hence a check after each.
    file.close();
    if (file.getZipError() != UNZ_OK)
        return {};
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        return {};
    return buffer.data();
}

QByteArray categoryFeedArchive(const CategoryTree& tree, qint64 nowMs)
{
    return zipOneFile(QStringLiteral("cats.xml"), writeCategoryXml(tree, nowMs));
}

} // namespace quorvel::service
