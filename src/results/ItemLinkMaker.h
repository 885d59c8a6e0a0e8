#pragma once

#include <QString>

namespace quorvel {

// Makes item links as itemLink does, reading the affiliate host and campaign
// once: a page of thousands of rows makes one link for each.
class ItemLinkMaker
{
public:
    ItemLinkMaker();
    QString operator()(const QString& itemId) const;

private:
    QString m_head;
};

} // namespace quorvel
