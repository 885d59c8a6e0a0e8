#include "storage/PageSalvage.h"

#include "platform/RegularFile.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace quorvel {

namespace {

// The file format: https://www.sqlite.org/fileformat.html
constexpr QByteArrayView kMagic{"SQLite format 3\0", 16};
constexpr int kFileHeaderBytes = 100;
constexpr quint8 kIndexInterior = 0x02;
constexpr quint8 kTableInterior = 0x05;
constexpr quint8 kIndexLeaf = 0x0a;
constexpr quint8 kTableLeaf = 0x0d;
// Deeper than any tree of a file SQLite can write.
constexpr int kDeepestTree = 64;
// A cell that claims more is garbage: no row of the program comes near.
constexpr qint64 kLargestPayload = 16 * 1024 * 1024;
// Sizes tried, likeliest first, when the header is gone.
constexpr int kPageSizes[] = {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512};
// Pages looked at to find the page size.
constexpr quint32 kPagesToFindTheSize = 64;

enum class Encoding { Utf8, Utf16Le, Utf16Be };

quint32 bigEndian(QByteArrayView bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// SQLite's variable-length integer: 1 to 9 bytes, 7 bits of each but the
// ninth. The bytes it took, or 0 when it runs past the end.
int readVarint(QByteArrayView bytes, qsizetype at, qint64* value)
{
    quint64 result = 0;
    for (int i = 0; i < 9; ++i) {
        if (at + i >= bytes.size())
            return 0;
        const quint8 byte = quint8(bytes[at + i]);
        if (i == 8) {
            *value = qint64((result << 8) | byte);
            return 9;
        }
        result = (result << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            *value = qint64(result);
            return i + 1;
        }
    }
    return 0;
}

// The bytes a value of the serial type takes; -1 for a type no record holds.
qint64 valueBytes(qint64 type)
{
    static constexpr qint64 kFixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (type < 0)
        return -1;
    if (type < 12)
        return kFixed[type];
    return (type - (type % 2 == 0 ? 12 : 13)) / 2;
}

QVariant valueOf(qint64 type, QByteArrayView bytes, Encoding encoding)
{
    if (type == 0)
        return {};
    if (type == 8 || type == 9)
        return qint64(type - 8);
    if (type == 7) {
        const quint64 bits = (quint64(bigEndian(bytes, 0, 4)) << 32) | bigEndian(bytes, 4, 4);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }
    if (type < 7) {
        // Two's complement, big-endian, sign taken from the first byte.
        qint64 number = qint8(bytes[0]);
        for (qsizetype i = 1; i < bytes.size(); ++i)
            number = qint64(quint64(number) << 8) | quint8(bytes[i]);
        return number;
    }
    if (type % 2 == 0)
        return bytes.toByteArray();
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(encoding == Encoding::Utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    const QString text = decoder.decode(bytes);
    return text;
}

std::optional<QVariantList> decodeRecord(QByteArrayView payload, Encoding encoding)
{
    qint64 headerBytes = 0;
    const int used = readVarint(payload, 0, &headerBytes);
    if (used == 0 || headerBytes < used || headerBytes > payload.size())
        return std::nullopt;
    const QByteArrayView header = payload.first(headerBytes);
    QVariantList values;
    qsizetype at = headerBytes;
    for (qsizetype typeAt = used; typeAt < headerBytes;) {
        qint64 type = 0;
        const int length = readVarint(header, typeAt, &type);
        const qint64 bytes = length == 0 ? -1 : valueBytes(type);
        if (bytes < 0 || bytes > payload.size() - at)
            return std::nullopt;
        values << valueOf(type, payload.sliced(at, bytes), encoding);
        typeAt += length;
        at += bytes;
    }
    return values;
}

// The header of a tree page, starting at `at` (100 on the first page).
struct TreePage
{
    quint8 kind = 0;
    int cells = 0;
    qsizetype pointers = 0; // where the cells' offsets start
    quint32 rightmost = 0; // an interior page's last child
};

std::optional<TreePage> treePageOf(QByteArrayView page, qsizetype at, qsizetype usable)
{
    if (page.size() < at + 12)
        return std::nullopt;
    TreePage tree;
    tree.kind = quint8(page[at]);
    if (tree.kind != kIndexInterior && tree.kind != kTableInterior && tree.kind != kIndexLeaf
        && tree.kind != kTableLeaf)
        return std::nullopt;
    const bool interior = tree.kind == kIndexInterior || tree.kind == kTableInterior;
    tree.cells = int(bigEndian(page, at + 3, 2));
    tree.pointers = at + (interior ? 12 : 8);
    if (tree.pointers + 2 * qsizetype(tree.cells) > usable)
        return std::nullopt;
    tree.rightmost = interior ? bigEndian(page, at + 8, 4) : 0;
    return tree;
}

} // namespace

class PageSalvage::Pages
{
public:
    explicit Pages(const QString& path)
    {
        if (!openRegularFileForReading(m_file, path))
            return;
        const QByteArray header = m_file.read(kFileHeaderBytes);
        if (header.size() == kFileHeaderBytes && QByteArrayView(header).first(kMagic.size()) == kMagic)
            readHeader(header);
        if (m_pageSize == 0)
            findPageSize();
        if (m_pageSize == 0)
            return;
        m_pageCount = quint32(std::min<qint64>(m_file.size() / m_pageSize, std::numeric_limits<quint32>::max() - 1));
        m_reached.assign(m_pageCount + 1, false);
    }

    bool readable() const { return m_pageSize != 0 && m_pageCount > 0; }

    // The root of each table the schema names, by lower-case name.
    const QHash<QString, quint32>& tableRoots()
    {
        if (!m_schemaRead) {
            m_schemaRead = true;
            // sqlite_schema: type, name, tbl_name, rootpage, sql.
            walk(1, [this](const PageRow& row) {
                if (row.values.size() >= 4 && row.values[0].toString() == QLatin1String("table"))
                    m_roots.insert(row.values[1].toString().toLower(), quint32(row.values[3].toLongLong()));
            });
        }
        return m_roots;
    }

    // Walks the table tree from `root`; `take` sees the rows of its leaves.
    void walk(quint32 root, const Take& take)
    {
        std::vector<std::pair<quint32, int>> pending{{root, 0}};
        while (!pending.empty()) {
            const auto [number, depth] = pending.back();
            pending.pop_back();
            if (number == 0 || number > m_pageCount || m_reached[number] || depth > kDeepestTree)
                continue;
            m_reached[number] = true;
            const QByteArray page = pageAt(number);
            const std::optional<TreePage> tree = treePageOf(page, headerAt(number), m_usable);
            if (!tree)
                continue;
            if (tree->kind == kTableInterior) {
                // Pushed last to first, so the rows come in the tree's order.
                pending.emplace_back(tree->rightmost, depth + 1);
                for (int cell = tree->cells - 1; cell >= 0; --cell) {
                    const qsizetype at = bigEndian(page, tree->pointers + 2 * cell, 2);
                    if (at + 4 <= m_usable)
                        pending.emplace_back(bigEndian(page, at, 4), depth + 1);
                }
            } else if (tree->kind == kTableLeaf && take) {
                readLeaf(page, *tree, take);
            }
        }
    }

    // Marks the pages every table's tree reaches and those of the free list.
    void markTheRest()
    {
        for (const quint32 root : tableRoots())
            walk(root, {});
        quint32 trunk = m_firstFreeTrunk;
        for (quint32 seen = 0; trunk != 0 && trunk <= m_pageCount && seen < m_pageCount; ++seen) {
            m_reached[trunk] = true;
            const QByteArray page = pageAt(trunk);
            if (page.size() < 8)
                break;
            const quint32 leaves = std::min<quint32>(bigEndian(page, 4, 4), quint32(m_usable / 4 - 2));
            for (quint32 i = 0; i < leaves; ++i) {
                const quint32 leaf = bigEndian(page, 8 + 4 * i, 4);
                if (leaf <= m_pageCount)
                    m_reached[leaf] = true;
            }
            trunk = bigEndian(page, 0, 4);
        }
    }

    void readUnreached(const Take& take)
    {
        for (quint32 number = 1; number <= m_pageCount; ++number) {
            if (m_reached[number])
                continue;
            const QByteArray page = pageAt(number);
            const std::optional<TreePage> tree = treePageOf(page, headerAt(number), m_usable);
            if (tree && tree->kind == kTableLeaf)
                readLeaf(page, *tree, take);
        }
    }

private:
    void readHeader(const QByteArray& header)
    {
        const quint32 size = bigEndian(header, 16, 2);
        const qint64 pageSize = size == 1 ? 65536 : size;
        const int reserved = quint8(header[20]);
        // A power of two from 512 to 65536.
        if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || pageSize - reserved < 480)
            return;
        m_pageSize = pageSize;
        m_usable = pageSize - reserved;
        m_firstFreeTrunk = bigEndian(header, 32, 4);
        switch (bigEndian(header, 56, 4)) {
        case 2:
            m_encoding = Encoding::Utf16Le;
            break;
        case 3:
            m_encoding = Encoding::Utf16Be;
            break;
        default:
            m_encoding = Encoding::Utf8;
        }
    }

    // The header is gone: the size under which most of the first pages read
    // as tree pages. No free list is known then.
    void findPageSize()
    {
        int best = 0;
        for (const int size : kPageSizes) {
            const quint32 pages = quint32(std::min<qint64>(m_file.size() / size, kPagesToFindTheSize));
            int trees = 0;
            for (quint32 number = 2; number <= pages; ++number) {
                if (!m_file.seek(qint64(number - 1) * size))
                    break;
                if (treePageOf(m_file.read(size), 0, size))
                    ++trees;
            }
            // Two at the least: one page of noise can look like a tree page.
            if (trees > best && trees >= 2) {
                best = trees;
                m_pageSize = size;
                m_usable = size;
            }
        }
    }

    qsizetype headerAt(quint32 number) const { return number == 1 ? kFileHeaderBytes : 0; }

    // The page, or less when the file ends inside it.
    QByteArray pageAt(quint32 number)
    {
        if (!m_file.seek(qint64(number - 1) * m_pageSize))
            return {};
        QByteArray page = m_file.read(m_pageSize);
        return page.size() == m_pageSize ? page : QByteArray();
    }

    void readLeaf(const QByteArray& page, const TreePage& tree, const Take& take)
    {
        for (int cell = 0; cell < tree.cells; ++cell) {
            const qsizetype at = bigEndian(page, tree.pointers + 2 * cell, 2);
            if (std::optional<PageRow> row = rowAt(page, at))
                take(*row);
        }
    }

    // A table leaf's cell: payload size, rowid, the payload's first part on
    // the page and, when it is longer, the number of its first overflow page.
    std::optional<PageRow> rowAt(const QByteArray& page, qsizetype at)
    {
        const QByteArrayView usable = QByteArrayView(page).first(m_usable);
        qint64 payloadBytes = 0;
        PageRow row;
        const int sizeLength = readVarint(usable, at, &payloadBytes);
        const int rowidLength = sizeLength == 0 ? 0 : readVarint(usable, at + sizeLength, &row.rowid);
        if (rowidLength == 0 || payloadBytes < 0 || payloadBytes > kLargestPayload)
            return std::nullopt;
        at += sizeLength + rowidLength;
        const qint64 local = bytesOnPage(payloadBytes);
        if (at + local + (local < payloadBytes ? 4 : 0) > m_usable)
            return std::nullopt;
        QByteArray payload = usable.sliced(at, local).toByteArray();
        if (local < payloadBytes && !readOverflow(bigEndian(usable, at + local, 4), payloadBytes, &payload))
            return std::nullopt;
        std::optional<QVariantList> values = decodeRecord(payload, m_encoding);
        if (!values)
            return std::nullopt;
        row.values = std::move(*values);
        return row;
    }

    // How much of a payload of `bytes` a table leaf holds itself.
    qint64 bytesOnPage(qint64 bytes) const
    {
        const qint64 most = m_usable - 35;
        if (bytes <= most)
            return bytes;
        const qint64 least = ((m_usable - 12) * 32 / 255) - 23;
        const qint64 fitted = least + ((bytes - least) % (m_usable - 4));
        return fitted <= most ? fitted : least;
    }

    // Follows the chain of overflow pages until the payload is whole. A
    // chain that ends early, goes on past the payload or comes back to a
    // page it passed is broken: its row is not taken.
    bool readOverflow(quint32 next, qint64 total, QByteArray* payload)
    {
        const qint64 perPage = m_usable - 4;
        std::vector<quint32> passed;
        while (payload->size() < total) {
            if (next == 0 || next > m_pageCount || std::find(passed.cbegin(), passed.cend(), next) != passed.cend())
                return false;
            passed.push_back(next);
            const QByteArray page = pageAt(next);
            if (page.isEmpty())
                return false;
            payload->append(page.constData() + 4, std::min<qint64>(perPage, total - payload->size()));
            next = bigEndian(page, 0, 4);
        }
        return next == 0;
    }

    QFile m_file;
    qint64 m_pageSize = 0;
    qint64 m_usable = 0;
    quint32 m_pageCount = 0;
    quint32 m_firstFreeTrunk = 0;
    Encoding m_encoding = Encoding::Utf8;
    std::vector<bool> m_reached; // by page number
    bool m_schemaRead = false;
    QHash<QString, quint32> m_roots;
};

PageSalvage::PageSalvage(const QString& path) : m_pages(std::make_unique<Pages>(path)) { }

PageSalvage::~PageSalvage() = default;

bool PageSalvage::readable() const
{
    return m_pages->readable();
}

void PageSalvage::readTable(const QString& table, const Take& take)
{
    if (!readable())
        return;
    const quint32 root = m_pages->tableRoots().value(table.toLower());
    if (root != 0)
        m_pages->walk(root, take);
}

void PageSalvage::readStrays(const Take& take)
{
    if (!readable())
        return;
    m_pages->markTheRest();
    m_pages->readUnreached(take);
}

} // namespace quorvel
