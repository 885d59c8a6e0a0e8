#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace quorvel::service {

// One category of the marketplace's tree. A top-level category is its own
// parent.
struct Category
{
    int id = 0;
    int parentId = 0;
    int level = 1;
    QString name;
    bool leaf = true;
    bool bestOfferEnabled = false;
    bool autoPayEnabled = false;
    bool intlAutosFixed = false;
    bool virtualCategory = false;
    bool expired = false;
    bool orpa = false;
    bool lsd = false;
};

// The category tree, held in depth-first order so that a category and all
// its descendants are one contiguous run.
class CategoryTree
{
public:
    CategoryTree() = default;
    // Takes categories in any order; levels and leaf flags are kept as given.
    explicit CategoryTree(const QList<Category>& categories);

    // A reproducible tree of about targetCount categories (at least one per
    // department), at most maxLevel deep.
    static CategoryTree generate(quint64 seed, int targetCount, int maxLevel = 6);

    const QList<Category>& all() const { return m_categories; }
    const Category* find(int id) const;
    // True when categoryId is ancestorId or lies below it.
    bool isWithin(int categoryId, int ancestorId) const;
    // The leaf categories at or below the category.
    QList<int> leavesUnder(int id) const;
    // The top-level category of that name, or the child of parentId of that
    // name; 0 when there is none.
    int topLevelNamed(const QString& name) const;
    int childNamed(int parentId, const QString& name) const;

private:
    QList<Category> m_categories;
    QHash<int, int> m_position; // id -> position in m_categories
    QList<int> m_runEnd; // position -> one past its last descendant
};

} // namespace quorvel::service
