/*
 * Finds the slot of a feed element by comparing its name with each known one.
 */
#include "categories/CategoryRecord.h"

namespace quorvel {

int categoryFieldSlot(std::string_view elementName)
{
    for (int slot = 0; slot < kCategoryFieldCount; ++slot) {
        if (kCategoryFieldNames[size_t(slot)] == elementName)
            return slot;
    }
    return -1;
}

} // namespace quorvel
