#pragma once

#include "categories/CategoryRecord.h"

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The category list of a feed, held compactly: the twelve texts of every
// category element the table can store, in document order. 50,000
// categories take a few MB. Elements the table would certainly refuse (no
// parent id, a text longer than any column) are counted, not kept, so the
// memory follows the rows stored, not the elements read.
class CategoryFeed
{
public:
    int count() const { return int(m_records.size()); }
    // Category elements left out as unstorable.
    int dropped() const { return m_dropped; }
    // Record `index`'s twelve slots; missing child elements give empty text.
    void read(int index, CategoryRecord& record) const;
    // One slot's UTF-8 text, as stored.
    std::string_view field(int index, int slot) const
    {
        const Span span = m_records[size_t(index)][size_t(slot)];
        return {m_text.data() + span.offset, span.length};
    }
    // The same text, ended by a NUL: SQLite reads such a text in place where
    // it would copy one of a given length to end it (each width check does).
    const char* fieldText(int index, int slot) const
    {
        return m_text.data() + m_records[size_t(index)][size_t(slot)].offset;
    }

private:
    friend class CategoryFeedParser;
    struct Span
    {
        quint32 offset = 0;
        quint32 length = 0;
    };
    // UTF-8 of every value, each ended by a NUL, back to back; the empty
    // text at offset 0 serves every missing field.
    std::string m_text = std::string(1, '\0');
    std::vector<std::array<Span, kCategoryFieldCount>> m_records;
    int m_dropped = 0;
};

struct FeedLoad
{
    bool ok = false;
    QString error; // why the feed was refused, for the log
    CategoryFeed feed;
};

// Called while a file is read: bytes read so far and the file's size.
using FeedProgress = std::function<void(qint64 position, qint64 total)>;

// Reads a category feed: the root element's fifth child element is the list,
// each of its child elements one category whose child elements named as in
// CategoryRecord fill the slots (a later one of the same name wins). The feed is
// outside input: a DTD, any entity declaration, nesting deeper than 64
// elements, malformed XML, a root with fewer than five child elements, or a
// document past one of the caps below refuse it whole.
FeedLoad parseCategoryFeed(std::string_view xml);
FeedLoad loadCategoryFeedFile(const QString& path, const FeedProgress& progress = {});

// Caps of one document, far above the service's feed of 50,000 categories
// (about 650,000 elements and a single attribute).
inline constexpr int kMaxFeedDepth = 64;
inline constexpr qint64 kMaxFeedElements = 4'000'000;
inline constexpr int kMaxFeedCategories = 500'000;
inline constexpr qint64 kMaxFeedAttributes = 100'000;
inline constexpr int kMaxElementAttributes = 256;
// No column of the table holds more than 75 characters, which UTF-8 spells
// in at most 300 bytes: a longer text is never stored.
inline constexpr size_t kMaxStorableFieldBytes = 300;

} // namespace quorvel
