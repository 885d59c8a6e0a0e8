#pragma once

#include "categories/CategoryFeed.h"

#include <QString>
#include <chrono>
#include <functional>

namespace quorvel {

// The live table and the two names a generation has beside it: the new
// generation while it is written, the old one while it is dropped.
inline const QString kCategoryTable = QStringLiteral("categories");
inline const QString kNewCategoryTable = QStringLiteral("categories_new");
inline const QString kOldCategoryTable = QStringLiteral("categories_old");

// The insert loop reports its progress at the 1st, 77th, 153rd, ... element.
inline constexpr int kProgressEvery = 76;
// Rows written in one write transaction: a few milliseconds' work, the most
// that a save of the window waits for.
inline constexpr int kRowsPerBatch = 1000;
// How long the import lets waiting writes of the program go first between
// two batches, at the most.
inline constexpr std::chrono::milliseconds kYieldLimit{500};

struct InsertHooks
{
    // Position (elements so far) and maximum (the list's size).
    std::function<void(int position, int maximum)> progress;
    // Looked at before each element; true ends the loop there.
    std::function<bool()> stopRequested;
};

enum class InsertOutcome { Done, Stopped, Failed };

struct InsertResult
{
    InsertOutcome outcome = InsertOutcome::Failed;
    int stored = 0; // rows written
    int refused = 0; // categories left out by the feed or refused by the table (logged)
    int topLevel = 0; // rows written whose parent id is their own id
};

// One new generation of the category table, on the calling thread's
// connection. Whoever reads the table sees the old generation whole until
// the new one is whole, and a write elsewhere in the program never waits
// for more than one short transaction of it:
// - the rows go into a table of the live one's form that nothing reads
//   (kNewCategoryTable), kRowsPerBatch to a write transaction, and between
//   two of them a waiting write of the program goes first;
// - replaceLive renames the live table aside and the new one into its place
//   in one transaction, then drops the old one in batches the same way.
// Ended before replaceLive (a stop, a failure), it drops what it wrote and
// the live table stays as it was. The new and old tables a killed run left
// are dropped when the next generation begins.
class CategoryGeneration
{
public:
    explicit CategoryGeneration(const QString& token);
    ~CategoryGeneration();
    CategoryGeneration(const CategoryGeneration&) = delete;
    CategoryGeneration& operator=(const CategoryGeneration&) = delete;

    // False when the new table could not be made (logged); nothing else works then.
    bool ready() const { return m_ready; }

    // Writes every category of the feed as a row marked with the token. A
    // row the table refuses (a text longer than its column) is logged and
    // skipped.
    InsertResult insert(const CategoryFeed& feed, const InsertHooks& hooks = {});

    // Puts the new generation in the live one's place; false when it could
    // not (logged), and the live table is then as it was.
    bool replaceLive();

private:
    const QString m_token;
    bool m_ready = false;
    bool m_replaced = false;
};

} // namespace quorvel
