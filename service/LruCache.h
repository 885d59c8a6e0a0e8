#pragma once

#include <QHash>
#include <QtGlobal>
#include <limits>
#include <list>

namespace quorvel::service {

// A map bounded by its number of entries and by the summed cost of its
// values: the least recently used go first when either bound is passed.
template <typename Key, typename Value>
class LruCache
{
public:
    explicit LruCache(qsizetype mostEntries, qint64 mostCost = std::numeric_limits<qint64>::max())
        : m_mostEntries(mostEntries), m_mostCost(mostCost)
    {
    }

    // The value, now the most recently used; null when absent.
    Value* find(const Key& key)
    {
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, *found);
        return &m_entries.front().value;
    }

    const Value* peek(const Key& key) const
    {
        const auto found = m_index.constFind(key);
        return found == m_index.cend() ? nullptr : &(*found)->value;
    }

    // A value costing more than the whole bound is not kept.
    void insert(const Key& key, Value value, qint64 cost = 1)
    {
        remove(key);
        if (cost > m_mostCost)
            return;
        m_entries.push_front({key, std::move(value), cost});
        m_index.insert(key, m_entries.begin());
        m_cost += cost;
        while (!m_entries.empty() && (m_cost > m_mostCost || qsizetype(m_entries.size()) > m_mostEntries))
            remove(m_entries.back().key);
    }

    void remove(const Key& key)
    {
        const auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_cost -= (*found)->cost;
        m_entries.erase(*found);
        m_index.erase(found);
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
        m_cost = 0;
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    qint64 cost() const { return m_cost; }

private:
    struct Entry
    {
        Key key;
        Value value;
        qint64 cost;
    };

    qsizetype m_mostEntries;
    qint64 m_mostCost;
    qint64 m_cost = 0;
    std::list<Entry> m_entries; // most recently used first
    QHash<Key, typename std::list<Entry>::iterator> m_index;
};

} // namespace quorvel::service
