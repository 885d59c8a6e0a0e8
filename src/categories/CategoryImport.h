#pragma once

#include "categories/CategoryFeed.h"

#include <QString>
#include <functional>

struct sqlite3;

namespace quorvel {

// The import's statements.
inline const QString kInsertCategorySql = QStringLiteral(
    "INSERT into categories (cBOFE,cAPE,cEBID,cLevel,cName,cParentID,cExpired,cIAFC,cVirt,cLeaf,cORPA,cLSD,"
    "cToken) VALUES (:S0,:S1,:S2,:S3,:S4,:S5,:S6,:S7,:S8,:S9,:S10,:S11,:S12)");
inline const QString kDeleteOldCategoriesSql = QStringLiteral("DELETE FROM categories WHERE cToken<>:S0");

// The insert loop reports its progress at the 1st, 77th, 153rd, ... element.
inline constexpr int kProgressEvery = 76;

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
    int stored = 0;    // rows written
    int refused = 0;   // categories left out by the feed or refused by the table (logged)
    int topLevel = 0;  // rows written whose parent id is their own id
};

// Writes every category of the feed as a row marked with `token`, inside the
// caller's SqlTransaction on the calling thread's connection (Failed without
// one): nothing is seen by other connections, or kept, before the caller
// commits. A row the table refuses (a text longer than its column) is logged
// and skipped.
InsertResult InsertCategories(const CategoryFeed& feed, const QString& token, const InsertHooks& hooks = {});

// Deletes the rows of every other import than `token`'s; false when the
// statement failed (logged).
bool DeleteOtherGenerations(const QString& token);

// Gives the calling thread's connection a page cache that holds both
// generations of the table while an import writes the new one and deletes
// the old: with the default cache SQLite spills and reads back its pages
// through the log thousands of times. The cache's size and memory are given
// back when the scope ends.
class ImportCacheScope
{
public:
    ImportCacheScope();
    ~ImportCacheScope();
    ImportCacheScope(const ImportCacheScope&) = delete;
    ImportCacheScope& operator=(const ImportCacheScope&) = delete;

private:
    void setCacheSize(int size) const;

    sqlite3* m_db;
    int m_previousSize = -2000;  // SQLite's default: 2,000 KiB
};

} // namespace quorvel
