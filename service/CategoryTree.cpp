/*
 * Holds the marketplace's categories as one list in depth-first order, with a table from id to
 * position and, for each position, the end of its run of descendants. The constructor builds all
 * three from input in any order; the lookups then answer questions about ancestry by comparing
 * positions instead of following parents. generate() makes up a tree from a seed, level by level,
 * and hands it to that same constructor.
 */
#include "CategoryTree.h"

#include "Rng.h"
#include "Vocabulary.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace quorvel::service {

CategoryTree::CategoryTree(const QList<Category>& categories)
{
    QHash<int, QList<int>> children; // parent id -> positions in the input
    QList<int> roots;
    QSet<int> ids;
    for (const Category& c : categories)
        ids.insert(c.id);
    m_position.reserve(categories.size());
    for (int i = 0; i < categories.size(); ++i) {
        const Category& c = categories.at(i);
        // A category that is its own parent, or whose parent is not in the input, starts a tree of
        // its own.
        if (c.parentId == c.id || !ids.contains(c.parentId))
            roots.append(i);
        else
            children[c.parentId].append(i);
    }

    // Depth-first walk with an explicit stack: a feed may be deep.
    QList<bool> placed(categories.size(), false);
    const QList<int> noChildren;
    const auto walk = [&](int rootInput) {
        struct Frame
        {
            int input;
            qsizetype nextChild;
        };
        QList<Frame> stack;
        const auto place = [&](int input) {
            m_position.insert(categories.at(input).id, int(m_categories.size()));
            m_categories.append(categories.at(input));
            m_runEnd.append(0);
            placed[input] = true;
            stack.append({input, 0});
        };
        place(rootInput);
        while (!stack.isEmpty()) {
            // A copy, not a reference: place() appends to the stack and may move its frames.
            const Frame top = stack.last();
            const auto found = children.constFind(categories.at(top.input).id);
            const QList<int>& kids = found == children.constEnd() ? noChildren : *found;
            if (top.nextChild < kids.size()) {
                ++stack.last().nextChild;
                // In a cycle the walk comes back to a category already placed; skipping it is what
                // ends the loop.
                if (!placed.at(kids.at(top.nextChild)))
                    place(kids.at(top.nextChild));
                continue;
            }
            // All descendants have been appended by now, so the list's size is one past the last
            // of them. A category at position 3 with four descendants gets 8.
            m_runEnd[m_position.value(categories.at(top.input).id)] = int(m_categories.size());
            stack.removeLast();
        }
    };
    for (const int root : std::as_const(roots))
        walk(root);
    // Whatever a cycle kept out of reach still belongs to the tree.
    for (int i = 0; i < categories.size(); ++i) {
        if (!placed.at(i))
            walk(i);
    }
}

const Category* CategoryTree::find(int id) const
{
    const auto it = m_position.constFind(id);
    return it == m_position.constEnd() ? nullptr : &m_categories.at(*it);
}

bool CategoryTree::isWithin(int categoryId, int ancestorId) const
{
    const auto c = m_position.constFind(categoryId);
    const auto a = m_position.constFind(ancestorId);
    if (c == m_position.constEnd() || a == m_position.constEnd())
        return false;
    // With a at position 3 and its run ending at 8, positions 3 to 7 are within it, a itself
    // included.
    return *c >= *a && *c < m_runEnd.at(*a);
}

QList<int> CategoryTree::leavesUnder(int id) const
{
    QList<int> leaves;
    const auto it = m_position.constFind(id);
    if (it == m_position.constEnd())
        return leaves;
    // Starts at the category itself, so a leaf yields its own id.
    for (int p = *it; p < m_runEnd.at(*it); ++p) {
        if (m_categories.at(p).leaf)
            leaves.append(m_categories.at(p).id);
    }
    return leaves;
}

int CategoryTree::topLevelNamed(const QString& name) const
{
    for (const Category& c : m_categories) {
        if (c.level == 1 && c.name == name)
            return c.id;
    }
    return 0;
}

int CategoryTree::childNamed(int parentId, const QString& name) const
{
    const auto it = m_position.constFind(parentId);
    if (it == m_position.constEnd())
        return 0;
    // Children are not adjacent, as each one's descendants lie between them, so the whole run is
    // searched and parentId picks out the direct ones. Starting one further on skips the category
    // itself, which may be its own parent.
    for (int p = *it + 1; p < m_runEnd.at(*it); ++p) {
        const Category& c = m_categories.at(p);
        if (c.parentId == parentId && c.name == name)
            return c.id;
    }
    return 0;
}

namespace {

// A category still being made. Links are indexes into the node list, because ids are drawn only
// once all nodes exist.
struct Node
{
    QString name;
    int parent; // index into the node list; -1 for a department
    int level;
    int department; // index of its top-level node
    QList<int> children;
};

// Two words for a made-up category. The noun is drawn first: the order
// every seed's tree was made in, kept now that the draws are sequenced.
QString adjectiveAndNoun(Rng& rng)
{
    const QString noun = rng.pick(categoryNouns());
    return rng.pick(categoryAdjectives()) + QLatin1Char(' ') + noun;
}

// The mean number of children per node that spreads `remaining` categories
// over `levels` further levels below `frontier` nodes.
double branchingFor(double frontier, double remaining, int levels)
{
    if (frontier <= 0 || remaining <= 0 || levels <= 0)
        return 0;
    double lo = 0;
    double hi = 64;
    // Bisection on the mean b: the total b + b² + ... grows with b, so each step halves the
    // interval. 100 frontier nodes, 600 remaining and 2 levels need b + b² = 6, which closes in on
    // b = 2.
    for (int i = 0; i < 60; ++i) {
        const double b = (lo + hi) / 2;
        double total = 0;
        double width = 1;
        for (int l = 0; l < levels; ++l) {
            width *= b;
            total += width;
        }
        (frontier * total < remaining ? lo : hi) = b;
    }
    return lo;
}

QStringList secondLevelNames(const QString& department)
{
    QStringList names;
    for (const ProductFamily& f : productFamilies()) {
        if (f.department == department)
            names = f.products;
    }
    for (const auto& [name, subs] : otherDepartments()) {
        if (name == department)
            names = subs;
    }
    // These two also give children to a department that neither list above knows.
    for (const QString& extra : {QStringLiteral("Wholesale Lots"), QStringLiteral("Other")}) {
        if (!names.contains(extra))
            names.append(extra);
    }
    return names;
}

QStringList brandsOf(const QString& department)
{
    for (const ProductFamily& f : productFamilies()) {
        if (f.department == department)
            return f.brands;
    }
    return {};
}

} // namespace

CategoryTree CategoryTree::generate(quint64 seed, int targetCount, int maxLevel)
{
    // Everything below draws from this one generator, so adding, removing or reordering a draw
    // changes the tree that a seed gives.
    Rng rng(Rng::mix(seed, 0xCA7E6021ULL));
    QStringList departments;
    for (const ProductFamily& f : productFamilies())
        departments.append(f.department);
    for (const auto& department : otherDepartments())
        departments.append(department.first);
    departments.sort(Qt::CaseInsensitive);
    // Departments are all added without a check, so the limit must leave room for them even when
    // targetCount is smaller.
    const int limit = std::max(targetCount, int(departments.size()));
    maxLevel = std::max(maxLevel, 2);

    QList<Node> nodes;
    for (const QString& d : std::as_const(departments))
        nodes.append({d, -1, 1, int(nodes.size()), {}});
    QList<int> frontier;
    for (int i = 0; i < departments.size() && nodes.size() < limit; ++i) {
        for (const QString& name : secondLevelNames(nodes.at(i).name)) {
            if (nodes.size() >= limit)
                break;
            // The size before the append is the index the new node is about to get.
            nodes[i].children.append(int(nodes.size()));
            frontier.append(int(nodes.size()));
            nodes.append({name, i, 2, i, {}});
        }
    }

    const double branching = branchingFor(double(frontier.size()), double(limit - nodes.size()), maxLevel - 2);
    for (int level = 3; level <= maxLevel && nodes.size() < limit; ++level) {
        QList<int> next;
        for (const int parent : std::as_const(frontier)) {
            if (nodes.size() >= limit)
                break;
            // Varies each parent around the mean: a branching of 2 gives between 1 and 3 children.
            const int count = int(std::lround(branching * rng.between(0.3, 1.7)));
            QStringList pool;
            if (level == 3)
                pool = brandsOf(nodes.at(nodes.at(parent).department).name);
            QSet<QString> used;
            for (int k = 0; k < count && nodes.size() < limit; ++k) {
                QString name;
                // With a count of 5 and a pool of 3 brands, the first three children take the
                // brands, the fourth gets a drawn name and the last is "Other".
                if (k == count - 1 && count >= 3) {
                    name = QStringLiteral("Other");
                } else if (k < pool.size()) {
                    name = pool.at(k);
                } else {
                    // Redraws until the name is new among its siblings; "Other" is kept for the
                    // last place.
                    do {
                        name = rng.chance(0.3) ? rng.pick(categoryNouns()) : adjectiveAndNoun(rng);
                    } while (used.contains(name) || name == QStringLiteral("Other"));
                }
                used.insert(name);
                nodes[parent].children.append(int(nodes.size()));
                next.append(int(nodes.size()));
                nodes.append({name, parent, level, nodes.at(parent).department, {}});
            }
        }
        frontier = next;
    }
    // The levels rarely add up to the count exactly; the rest goes to
    // categories that may still have children.
    for (int guard = 0; nodes.size() < limit && guard < limit * 4; ++guard) {
        const int parent = rng.below(int(nodes.size()));
        if (nodes.at(parent).level >= maxLevel)
            continue;
        QString name = adjectiveAndNoun(rng);
        const bool taken = std::any_of(nodes.at(parent).children.begin(), nodes.at(parent).children.end(),
                                       [&](int child) { return nodes.at(child).name == name; });
        if (taken)
            continue;
        nodes[parent].children.append(int(nodes.size()));
        nodes.append({name, parent, nodes.at(parent).level + 1, nodes.at(parent).department, {}});
    }

    // Identifiers: increasing in order of creation, with irregular gaps.
    QList<int> ids(nodes.size());
    int id = rng.between(10, 60);
    for (int i = 0; i < nodes.size(); ++i) {
        ids[i] = id;
        // The step is at least 1, which keeps ids unique. Parents precede their children in the
        // list, so a child's id is higher than its parent's.
        id += rng.between(1, i < departments.size() ? 400 : 9);
    }

    const QString motors = QStringLiteral("eBay Motors");
    QList<Category> out;
    out.reserve(nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes.at(i);
        Category c;
        c.id = ids.at(i);
        c.parentId = n.parent < 0 ? c.id : ids.at(n.parent);
        c.level = n.level;
        c.name = n.name;
        c.leaf = n.children.isEmpty();
        c.bestOfferEnabled = rng.chance(0.7);
        c.autoPayEnabled = rng.chance(0.2);
        // The chance is drawn only below the motors department; drawing it for other categories
        // too would shift the flags of all that follow.
        c.intlAutosFixed = n.level > 1 && departments.at(n.department) == motors && rng.chance(0.3);
        c.virtualCategory = rng.chance(0.01);
        c.orpa = rng.chance(0.05);
        c.lsd = rng.chance(0.05);
        out.append(c);
    }
    // The nodes are in order of creation, level by level at first; the constructor puts them into
    // depth-first order.
    return CategoryTree(out);
}

} // namespace quorvel::service
