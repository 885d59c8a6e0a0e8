#pragma once

#include <QString>
#include <array>
#include <string_view>

namespace quorvel {

// The twelve child elements of a category element, in the order of the
// import's INSERT statement (S0..S11); the generation token follows as S12.
inline constexpr int kCategoryFieldCount = 12;
inline constexpr std::array<std::string_view, kCategoryFieldCount> kCategoryFieldNames = {
    "BestOfferEnabled", "AutoPayEnabled",    "CategoryID", "CategoryLevel", "CategoryName", "CategoryParentID",
    "Expired",          "IntlAutosFixedCat", "Virtual",    "LeafCategory",  "ORPA",         "LSD"};

// Slots the import looks at: a category is top level when its parent id is
// its own id, and the table refuses one without a parent id.
inline constexpr int kCategoryIdSlot = 2;
inline constexpr int kParentIdSlot = 5;

// The slot of a child element name (letter case counts), or -1.
int categoryFieldSlot(std::string_view elementName);

// One category element as read from the feed. A slot whose child element was
// missing holds an empty (not null) text, so the row stores empty text.
struct CategoryRecord
{
    std::array<QString, kCategoryFieldCount> fields;
};

} // namespace quorvel
