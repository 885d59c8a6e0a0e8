#include "categories/CategoryFeed.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <libxml/parser.h>
#include <memory>
#include <mutex>

namespace quorvel {

namespace {
const QString kEmptyText = QStringLiteral("");
constexpr qint64 kReadChunk = 256 * 1024;
constexpr int kListPosition = 4; // the fifth child of the root
constexpr int kMinRootChildren = kListPosition + 1;
// A category takes about 580 bytes of the service's feed, 90 of them its
// texts; a little over that is reserved, so a usual feed never grows them.
constexpr size_t kDocumentBytesPerCategory = 500;
constexpr size_t kDocumentBytesPerTextByte = 6;

// Counts the attributes a start tag can hold before the XML reader sees the
// bytes: the reader compares each attribute of a tag with every earlier one
// before it hands the tag on, so 200,000 attributes in one tag cost it a
// minute. Every attribute of a tag has its "=" between the tag's "<" and the
// next "<" (a "<" inside a tag is an error the reader stops at), so the "="
// signs since the last "<" bound them, whatever the chunks.
class AttributeRun
{
public:
    // False once more "=" than kMaxElementAttributes follow one "<".
    bool scan(const char* data, size_t size)
    {
        const char* at = data;
        const char* const end = data + size;
        while (const auto* equals = static_cast<const char*>(std::memchr(at, '=', size_t(end - at)))) {
            if (std::memchr(at, '<', size_t(equals - at)))
                m_count = 0;
            if (++m_count > kMaxElementAttributes)
                return false;
            at = equals + 1;
        }
        if (std::memchr(at, '<', size_t(end - at)))
            m_count = 0;
        return true;
    }

private:
    int m_count = 0;
};
} // namespace

void CategoryFeed::read(int index, CategoryRecord& record) const
{
    for (int slot = 0; slot < kCategoryFieldCount; ++slot) {
        const std::string_view text = field(index, slot);
        record.fields[size_t(slot)] = text.empty() ? kEmptyText
                                                   : QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
}

// Streams the document through libxml2's SAX parser (about twice as fast as
// expat on a feed of this size) with DTDs and entities refused, keeping only
// the category list. Depths: 1 root, 2 its children, 3 categories, 4 their
// fields. No tree is built and no entity is ever substituted: a document
// type declaration ends the parse before its first declaration is read.
class CategoryFeedParser
{
public:
    // `documentBytes` sizes the feed's buffers up front, where growing them
    // row by row would copy them a dozen times over.
    explicit CategoryFeedParser(size_t documentBytes)
    {
        const size_t categories = std::min(documentBytes / kDocumentBytesPerCategory, size_t(kMaxFeedCategories));
        m_feed.m_text.reserve(categories * kDocumentBytesPerCategory / kDocumentBytesPerTextByte);
        m_feed.m_records.reserve(categories);
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &onStart;
        handler.endElementNs = &onEnd;
        handler.characters = &onText;
        handler.ignorableWhitespace = &onText;
        handler.cdataBlock = &onText;
        handler.internalSubset = &onDoctype;
        handler.entityDecl = &onEntity;
        handler.serror = &onError;
        m_context.reset(xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr));
        if (!m_context) {
            m_error = QStringLiteral("The XML reader could not be started");
            return;
        }
        // Nothing from the network, no entity substitution, no DTD loading:
        // only what the file holds is read, as it stands.
        xmlCtxtUseOptions(m_context.get(), XML_PARSE_NONET);
    }

    bool feed(const char* data, size_t size, bool last)
    {
        if (!m_error.isEmpty())
            return false;
        if (!m_attributeRun.scan(data, size)) {
            m_error = QStringLiteral("A tag with more than %1 attributes").arg(kMaxElementAttributes);
            return false;
        }
        const int status = xmlParseChunk(m_context.get(), data, int(size), last ? 1 : 0);
        if (status != XML_ERR_OK || !m_context->wellFormed) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("The feed is not well-formed XML");
            return false;
        }
        return true;
    }

    FeedLoad finish()
    {
        FeedLoad load;
        if (m_error.isEmpty() && m_rootChildren < kMinRootChildren)
            m_error = QStringLiteral("The root element has %1 child elements; the list is the fifth")
                          .arg(m_rootChildren);
        load.error = m_error;
        load.ok = m_error.isEmpty();
        if (load.ok)
            load.feed = std::move(m_feed);
        return load;
    }

private:
    struct ContextFree
    {
        void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
    };

    void refuse(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
        xmlStopParser(m_context.get());
    }

    void start(const char* name, int attributes)
    {
        if (++m_depth > kMaxFeedDepth)
            return refuse(QStringLiteral("Elements nested deeper than %1").arg(kMaxFeedDepth));
        if (++m_elements > kMaxFeedElements)
            return refuse(QStringLiteral("More than %1 elements").arg(kMaxFeedElements));
        m_attributes += attributes;
        if (m_attributes > kMaxFeedAttributes)
            return refuse(QStringLiteral("More than %1 attributes").arg(kMaxFeedAttributes));
        if (m_depth == 2) {
            m_inList = m_rootChildren++ == kListPosition;
        } else if (m_inList && m_depth == 3) {
            for (std::string& field : m_fields)
                field.clear();
            m_oversized.fill(false);
        } else if (m_inList && m_depth == 4) {
            m_slot = categoryFieldSlot(name);
            // A later field of the same name wins: its text starts afresh.
            if (m_slot >= 0) {
                m_fields[size_t(m_slot)].clear();
                m_oversized[size_t(m_slot)] = false;
            }
        }
    }

    void end()
    {
        if (m_inList && m_depth == 3)
            keepCategory();
        if (m_depth == 4)
            m_slot = -1;
        if (m_depth == 2)
            m_inList = false;
        --m_depth;
    }

    // Only text directly inside a field counts, not that of elements below
    // it. A text past what any column holds is not gathered further: its
    // category is left out.
    void text(const char* data, int length)
    {
        if (!m_inList || m_depth != 4 || m_slot < 0)
            return;
        std::string& field = m_fields[size_t(m_slot)];
        if (field.size() + size_t(length) > kMaxStorableFieldBytes) {
            m_oversized[size_t(m_slot)] = true;
            return;
        }
        field.append(data, size_t(length));
    }

    // The category's texts go to the feed only when the table can store it.
    void keepCategory()
    {
        const bool oversized = std::find(m_oversized.cbegin(), m_oversized.cend(), true) != m_oversized.cend();
        if (oversized || m_fields[kParentIdSlot].empty()) {
            ++m_feed.m_dropped;
            return;
        }
        if (m_feed.count() >= kMaxFeedCategories)
            return refuse(QStringLiteral("More than %1 categories").arg(kMaxFeedCategories));
        std::array<CategoryFeed::Span, kCategoryFieldCount> spans{};
        for (size_t slot = 0; slot < spans.size(); ++slot) {
            const std::string& field = m_fields[slot];
            if (field.empty())
                continue; // the shared empty text at offset 0
            spans[slot] = {quint32(m_feed.m_text.size()), quint32(field.size())};
            m_feed.m_text.append(field.data(), field.size() + 1); // with its NUL
        }
        m_feed.m_records.push_back(spans);
    }

    static CategoryFeedParser* self(void* context) { return static_cast<CategoryFeedParser*>(context); }
    static void onStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int namespaces,
                        const xmlChar**, int attributes, int, const xmlChar**)
    {
        // A prefixed name is another element than the plain field name.
        self(context)->start(prefix ? "" : reinterpret_cast<const char*>(localName), namespaces + attributes);
    }
    static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { self(context)->end(); }
    static void onText(void* context, const xmlChar* data, int length)
    {
        self(context)->text(reinterpret_cast<const char*>(data), length);
    }
    static void onDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        self(context)->refuse(QStringLiteral("The feed carries a DTD"));
    }
    static void onEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
    {
        self(context)->refuse(QStringLiteral("The feed declares an entity"));
    }
    // The first error names the fault; the reader prints nothing itself.
    // (The error's constness differs between libxml2 versions.)
    template <typename Error>
    static void onError(void* context, Error* error)
    {
        CategoryFeedParser* parser = self(context);
        if (!error || error->level < XML_ERR_ERROR)
            return;
        // The first error ends the read: nothing after it is looked at.
        parser->refuse(QStringLiteral("XML error at line %1: %2")
                           .arg(error->line)
                           .arg(QString::fromUtf8(error->message).trimmed()));
    }

    std::unique_ptr<xmlParserCtxt, ContextFree> m_context;
    CategoryFeed m_feed;
    AttributeRun m_attributeRun;
    std::array<std::string, kCategoryFieldCount> m_fields;
    std::array<bool, kCategoryFieldCount> m_oversized{};
    QString m_error;
    qint64 m_elements = 0;
    qint64 m_attributes = 0;
    int m_depth = 0;
    int m_rootChildren = 0;
    int m_slot = -1;
    bool m_inList = false;
};

FeedLoad parseCategoryFeed(std::string_view xml)
{
    CategoryFeedParser parser(xml.size());
    // In pieces as a file is read: the reader refuses one piece of more than
    // about 10 MB as a "huge input".
    size_t done = 0;
    do {
        const size_t size = std::min(size_t(kReadChunk), xml.size() - done);
        if (!parser.feed(xml.data() + done, size, done + size == xml.size()))
            break;
        done += size;
    } while (done < xml.size());
    return parser.finish();
}

FeedLoad loadCategoryFeedFile(const QString& path, const FeedProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FeedLoad load;
        load.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return load;
    }
    const qint64 total = file.size();
    CategoryFeedParser parser(size_t(qMax<qint64>(total, 0)));
    QByteArray chunk(kReadChunk, Qt::Uninitialized);
    qint64 position = 0;
    for (;;) {
        const qint64 got = file.read(chunk.data(), kReadChunk);
        if (got < 0) {
            FeedLoad load;
            load.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
            return load;
        }
        position += got;
        if (!parser.feed(chunk.constData(), size_t(got), got == 0) || got == 0)
            break;
        if (progress)
            progress(position, total);
    }
    return parser.finish();
}

} // namespace quorvel
