#include "categories/CategoryFeed.h"

#include <QFile>
#include <algorithm>
#include <expat.h>
#include <memory>

namespace quorvel {

namespace {
const QString kEmptyText = QStringLiteral("");
constexpr qint64 kReadChunk = 256 * 1024;
constexpr int kListPosition = 4;  // the fifth child of the root
constexpr int kMinRootChildren = kListPosition + 1;
} // namespace

void CategoryFeed::read(int index, TCatR& record) const
{
    for (int slot = 0; slot < kCategoryFieldCount; ++slot) {
        const std::string_view text = field(index, slot);
        record.fields[size_t(slot)] = text.empty() ? kEmptyText : QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
}

// Streams the document through expat with DTDs and entities refused, keeping
// only the category list. Depths: 1 root, 2 its children, 3 categories,
// 4 their fields.
class CategoryFeedParser
{
public:
    CategoryFeedParser() : m_parser(XML_ParserCreate("UTF-8"), &XML_ParserFree)
    {
        XML_Parser p = m_parser.get();
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &onStart, &onEnd);
        XML_SetCharacterDataHandler(p, &onText);
        XML_SetStartDoctypeDeclHandler(p, &onDoctype);
        XML_SetEntityDeclHandler(p, &onEntity);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    bool feed(const char* data, size_t size, bool last)
    {
        if (!m_error.isEmpty())
            return false;
        if (XML_Parse(m_parser.get(), data, int(size), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("XML error at line %1: %2")
                              .arg(XML_GetCurrentLineNumber(m_parser.get()))
                              .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser.get()))));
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
    void refuse(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
        XML_StopParser(m_parser.get(), XML_FALSE);
    }

    void start(const char* name)
    {
        if (++m_depth > kMaxFeedDepth) {
            refuse(QStringLiteral("Elements nested deeper than %1").arg(kMaxFeedDepth));
            return;
        }
        if (m_depth == 2) {
            m_inList = m_rootChildren++ == kListPosition;
        } else if (m_inList && m_depth == 3) {
            for (std::string& value : m_values)
                value.clear();
        } else if (m_inList && m_depth == 4) {
            m_slot = CategoryFieldSlot(name);
            if (m_slot >= 0)
                m_values[size_t(m_slot)].clear();
        }
    }

    void end()
    {
        if (m_inList && m_depth == 3)
            storeRecord();
        if (m_depth == 4)
            m_slot = -1;
        if (m_depth == 2)
            m_inList = false;
        --m_depth;
    }

    void text(const char* data, int length)
    {
        // Only text directly inside a field counts, not that of elements below it.
        if (m_inList && m_depth == 4 && m_slot >= 0)
            m_values[size_t(m_slot)].append(data, size_t(length));
    }

    void storeRecord()
    {
        std::array<CategoryFeed::Span, kCategoryFieldCount> spans;
        for (int slot = 0; slot < kCategoryFieldCount; ++slot) {
            const std::string& value = m_values[size_t(slot)];
            spans[size_t(slot)] = {quint32(m_feed.m_text.size()), quint32(value.size())};
            m_feed.m_text += value;
        }
        m_feed.m_records.push_back(spans);
    }

    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char**)
    {
        static_cast<CategoryFeedParser*>(self)->start(name);
    }
    static void XMLCALL onEnd(void* self, const XML_Char*) { static_cast<CategoryFeedParser*>(self)->end(); }
    static void XMLCALL onText(void* self, const XML_Char* data, int length)
    {
        static_cast<CategoryFeedParser*>(self)->text(data, length);
    }
    static void XMLCALL onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<CategoryFeedParser*>(self)->refuse(QStringLiteral("The feed carries a DTD"));
    }
    static void XMLCALL onEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<CategoryFeedParser*>(self)->refuse(QStringLiteral("The feed declares an entity"));
    }

    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> m_parser;
    CategoryFeed m_feed;
    std::array<std::string, kCategoryFieldCount> m_values;
    QString m_error;
    int m_depth = 0;
    int m_rootChildren = 0;
    int m_slot = -1;
    bool m_inList = false;
};

FeedLoad ParseCategoryFeed(std::string_view xml)
{
    CategoryFeedParser parser;
    // expat takes at most INT_MAX bytes a call.
    constexpr size_t kMaxCall = 1 << 30;
    size_t done = 0;
    do {
        const size_t size = std::min(kMaxCall, xml.size() - done);
        if (!parser.feed(xml.data() + done, size, done + size == xml.size()))
            break;
        done += size;
    } while (done < xml.size());
    return parser.finish();
}

FeedLoad LoadCategoryFeedFile(const QString& path, const FeedProgress& progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FeedLoad load;
        load.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return load;
    }
    const qint64 total = file.size();
    CategoryFeedParser parser;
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
