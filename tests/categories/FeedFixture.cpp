/*
 * Builds category feeds for the import tests in memory, from single elements up to a packed
 * archive. The elements made one by one or in bulk are turned into XML text, which is then zipped
 * as a named entry. The archive's directory can afterwards be altered to claim another unpacked
 * size. Failures come back as an empty array or false, so a test has to check for them itself.
 */
#include "FeedFixture.h"

#include <QBuffer>
#include <QFile>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace quorvel::test {

FeedElement category(const QString& id, const QString& parentId, const QString& name)
{
    const QString level = id == parentId ? QStringLiteral("1") : QStringLiteral("2");
    return {{QStringLiteral("BestOfferEnabled"), QStringLiteral("true")},
            {QStringLiteral("AutoPayEnabled"), QStringLiteral("false")},
            {QStringLiteral("CategoryID"), id},
            {QStringLiteral("CategoryLevel"), level},
            {QStringLiteral("CategoryName"), name},
            {QStringLiteral("CategoryParentID"), parentId},
            {QStringLiteral("Expired"), QStringLiteral("false")},
            {QStringLiteral("IntlAutosFixedCat"), QStringLiteral("false")},
            {QStringLiteral("Virtual"), QStringLiteral("false")},
            {QStringLiteral("LeafCategory"), QStringLiteral("true")},
            {QStringLiteral("ORPA"), QStringLiteral("false")},
            {QStringLiteral("LSD"), QStringLiteral("false")}};
}

QByteArray feedXml(const QList<FeedElement>& categories)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CategoryListResponse>\r\n"
                                 "<Timestamp>2026-12-15T10:00:00.000Z</Timestamp>\r\n<Ack>Success</Ack>\r\n"
                                 "<Version>1</Version>\r\n<Build>test</Build>\r\n<CategoryArray>\r\n");
    for (const FeedElement& category : categories) {
        xml += QStringLiteral("<Category>");
        // Both values go in with one arg call, so a "%1" inside a category's text is not taken for
        // a placeholder. Only the text is escaped; names go in as they are.
        for (const auto& [name, text] : category)
            xml += QStringLiteral("<%1>%2</%1>").arg(name, text.toHtmlEscaped());
        xml += QStringLiteral("</Category>\r\n");
    }
    xml += QStringLiteral("</CategoryArray>\r\n<CategoryCount>%1</CategoryCount>\r\n</CategoryListResponse>\r\n")
               .arg(categories.size());
    return xml.toUtf8();
}

QList<FeedElement> generatedCategories(int count)
{
    QList<FeedElement> categories;
    for (int i = 1; i <= count; ++i) {
        const QString id = QString::number(1000 + i);
        // The first ten are their own parents. Later ones cycle through 1001 to 1010, all listed
        // before them: 11 goes under 1002, 20 under 1001, 25 under 1006.
        const QString parent = i <= 10 ? id : QString::number(1000 + 1 + (i % 10));
        categories << category(id, parent, QStringLiteral("Category %1").arg(i, 5, 10, QLatin1Char('0')));
    }
    return categories;
}

QByteArray zipArchive(const QList<QPair<QString, QByteArray>>& entries, const QStringList& symlinkNames)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto& [name, contents] : entries) {
        QuaZipNewInfo info(name);
        // The upper 16 bits hold the Unix mode, here a symbolic link with permissions 0777; the
        // entry's contents then serve as the link's target.
        if (symlinkNames.contains(name))
            info.externalAttr = (0120777u << 16);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info) || file.write(contents) != contents.size())
            return {};
        file.close();
    }
    // Closing writes the central directory, so the buffer is a complete archive only after this.
    zip.close();
    return buffer.data();
}

QByteArray claimingFeedBytes(QByteArray archive, quint32 bytes)
{
    // A central directory entry: its signature, then the uncompressed size
    // 24 bytes in, little-endian.
    static const QByteArray kEntry("PK\x01\x02", 4);
    for (qsizetype at = archive.indexOf(kEntry); at >= 0; at = archive.indexOf(kEntry, at + 4)) {
        // Lowest byte first: 580000000 is 0x22921900 and is stored as 00 19 92 22. The local
        // headers and the packed data keep their real sizes.
        for (int i = 0; i < 4; ++i)
            archive[at + 24 + i] = char(bytes >> (8 * i));
    }
    return archive;
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace quorvel::test
