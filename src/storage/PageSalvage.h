#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace quorvel {

// A row read straight from the pages of a database file: its rowid and its
// stored values in column order (the rowid's own column holds NULL).
struct PageRow
{
    qint64 rowid = 0;
    QVariantList values;
};

// Reads a damaged database file page by page, without the engine, the way
// SQLite's recovery does: the schema on the first page names the first page
// of every table, from which its tree is walked as far as its pages can be
// read; table pages that no tree reaches and the free list does not hold are
// strays, whose rows belong to no known table. A page that cannot be read, or
// that points outside the file or back into its own tree, is passed over. The
// file is only read, a page at a time, so memory stays small whatever its size.
class PageSalvage
{
public:
    using Take = std::function<void(const PageRow&)>;

    explicit PageSalvage(const QString& path);
    ~PageSalvage();
    PageSalvage(const PageSalvage&) = delete;
    PageSalvage& operator=(const PageSalvage&) = delete;

    // Whether the file holds pages of a database at all: its page size is
    // read from its header, or found from its pages when the header is gone.
    bool readable() const;
    // Hands over every row the table's tree still reaches; nothing when the
    // schema cannot be read or does not name the table. Each page is read
    // once: a second call for the same table hands over nothing.
    void readTable(const QString& table, const Take& take);
    // Hands over the rows of the stray table pages; call it last.
    void readStrays(const Take& take);

private:
    class Pages;
    std::unique_ptr<Pages> m_pages;
};

} // namespace quorvel
