/*
 * Fills block-chained lists and finds the items again by index, by address and by callback,
 * checking that stored items stay put and that a cleared list keeps its blocks. Each test creates
 * its own lists, and the pointers returned by appends serve as the reference for later lookups.
 */
#include <gtest/gtest.h>

#include "common/lstarray.h"

namespace {

struct Item {
    UINT32 id;
    UINT8 tag;      // size 5, stored as 8
};

// Five items in blocks of two take 2 + 2 + 1 slots, hence three blocks, with index 4 (id 104)
// alone in the last.
TEST(ListArray, ChainsBlocksAndFindsItemsAcrossThem) {
    LISTARRAY la = listarray_new(sizeof(Item), 2);
    ASSERT_NE(la, nullptr);
    EXPECT_EQ(la->listsize % 4, 0u);
    Item *stored[5];
    for (UINT32 i = 0; i < 5; i++) {
        Item it = {100 + i, static_cast<UINT8>(i)};
        stored[i] = static_cast<Item *>(listarray_append(la, &it));
        ASSERT_NE(stored[i], nullptr);
    }
    UINT blocks = 0;
    for (LISTARRAY b = la; b; b = b->laNext) {
        blocks++;
    }
    EXPECT_EQ(blocks, 3u);
    EXPECT_EQ(listarray_getitems(la), 5u);
    Item *fourth = static_cast<Item *>(listarray_getitem(la, 4));
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->id, 104u);
    EXPECT_EQ(listarray_getpos(la, fourth), 4u);
    EXPECT_EQ(listarray_getitem(la, 5), nullptr);
    int other;
    EXPECT_EQ(listarray_getpos(la, &other), static_cast<UINT>(-1));
    // items never move while the list grows
    for (UINT32 i = 0; i < 5; i++) {
        EXPECT_EQ(stored[i]->id, 100 + i);
    }
    listarray_destroy(la);
}

TEST(ListArray, NullItemIsZeroedAndClearReusesBlocks) {
    LISTARRAY la = listarray_new(8, 2);
    ASSERT_NE(la, nullptr);
    for (int i = 0; i < 3; i++) {
        // Non-zero words expose stale data if a null append left the reused slot as it was.
        UINT32 v[2] = {0xdeadbeef, 0xdeadbeef};
        listarray_append(la, v);
    }
    // Saved before the clear so the chain can be compared afterwards.
    LISTARRAY second = la->laNext;
    listarray_clr(la);
    EXPECT_EQ(listarray_getitems(la), 0u);
    UINT32 *p = static_cast<UINT32 *>(listarray_append(la, nullptr));
    EXPECT_EQ(static_cast<void *>(p), listarray_getitem(la, 0));
    EXPECT_EQ(static_cast<void *>(p), static_cast<void *>(la + 1));    // first block again
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[1], 0u);
    EXPECT_EQ(la->laNext, second);
    listarray_destroy(la);
}

// A non-zero return ends the walk and makes listarray_enum hand back that item.
BOOL findid(void *item, void *arg) {
    return static_cast<Item *>(item)->id == *static_cast<UINT32 *>(arg);
}

TEST(ListArray, EnumStopsAtFirstMatch) {
    LISTARRAY la = listarray_new(sizeof(Item), 3);
    for (UINT32 i = 0; i < 7; i++) {
        Item it = {i, 0};
        listarray_append(la, &it);
    }
    // Ids equal indexes in blocks of 3 + 3 + 1, so 5 ends the second block and 9 is nowhere.
    UINT32 want = 5;
    EXPECT_EQ(listarray_enum(la, findid, &want), listarray_getitem(la, 5));
    want = 9;
    EXPECT_EQ(listarray_enum(la, findid, &want), nullptr);
    EXPECT_EQ(listarray_enum(la, nullptr, &want), nullptr);
    listarray_destroy(la);
}

TEST(ListArray, RefusedShapesAndNullList) {
    EXPECT_EQ(listarray_new(4, 0), nullptr);
    EXPECT_EQ(listarray_append(nullptr, nullptr), nullptr);
    EXPECT_EQ(listarray_getitems(nullptr), 0u);
    listarray_destroy(nullptr);
}

}  // namespace
