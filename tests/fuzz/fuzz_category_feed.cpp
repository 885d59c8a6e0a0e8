// Any bytes as a category feed: the reader either refuses them or yields
// storable records (a parent id, no text longer than a column) whose every
// slot reads back inside the text it holds.
#include "FuzzMain.h"
#include "categories/CategoryFeed.h"

#include <algorithm>
#include <string_view>

using namespace quorvel;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::ensureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FeedLoad load = parseCategoryFeed(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!load.ok) {
        if (load.error.isEmpty())
            fuzz::fail("a refused feed gives no reason");
        if (load.feed.count() != 0)
            fuzz::fail("a refused feed still holds categories");
        return 0;
    }
    CategoryRecord record;
    for (int i = 0; i < load.feed.count(); ++i) {
        load.feed.read(i, record);
        for (int slot = 0; slot < kCategoryFieldCount; ++slot) {
            if (load.feed.field(i, slot).size() > std::min(size, kMaxStorableFieldBytes))
                fuzz::fail("a slot is longer than the feed or than any column");
        }
        if (load.feed.field(i, kParentIdSlot).empty())
            fuzz::fail("a category without a parent id is kept");
    }
    return 0;
}
