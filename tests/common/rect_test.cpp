/*
 * Checks rectangles given as left, top, right and bottom, with right and bottom exclusive: hit
 * tests, overlap, growing to a bounding box, and splitting the part of base outside tag into
 * pieces. The pieces arrive one by one through a callback that gathers them in a vector, so their
 * order is checked too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/rect.h"

// found by argument lookup from the assertions
static bool operator==(const RECT_T &a, const RECT_T &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

void collect(void *arg, const RECT_T *r) {
    static_cast<std::vector<RECT_T> *>(arg)->push_back(*r);
}

std::vector<RECT_T> enumout(const RECT_T &tag, const RECT_T &base) {
    std::vector<RECT_T> out;
    rect_enumout(&tag, &base, &out, collect);
    return out;
}

TEST(Rect, InAndNum) {
    const RECT_T r = {10, 20, 30, 40};
    EXPECT_TRUE(rect_in(&r, 10, 20));
    EXPECT_FALSE(rect_in(&r, 30, 25));     // right edge is exclusive
    EXPECT_FALSE(rect_in(&r, 15, 40));
    EXPECT_FALSE(rect_in(nullptr, 0, 0));
    const RECT_T rs[] = {{0, 0, 5, 5}, {10, 20, 30, 40}, {0, 0, 100, 100}};
    // The point lies in the second and third rectangle; the lower index wins.
    EXPECT_EQ(rect_num(rs, 3, 12, 22), 1);
    EXPECT_EQ(rect_num(rs, 3, 200, 0), -1);
    EXPECT_EQ(rect_num(nullptr, 3, 1, 1), -1);
}

TEST(Rect, OverlapAndAdd) {
    const RECT_T a = {0, 0, 10, 10};
    const RECT_T touching = {10, 0, 20, 10};
    const RECT_T inside = {9, 9, 12, 12};
    // a ends just before x = 10, where the other begins, so a shared edge is no overlap.
    EXPECT_FALSE(rect_isoverlap(&a, &touching));
    EXPECT_TRUE(rect_isoverlap(&a, &inside));
    RECT_T u = a;
    rect_add(&u, &touching);
    EXPECT_EQ(u, (RECT_T{0, 0, 20, 10}));
}

TEST(Rect, EnumOutCases) {
    const RECT_T base = {0, 0, 100, 100};
    // The hole splits base into a full-width band above it, pieces to its left and right, and a
    // full-width band below. In the later cases pieces without area are left out.
    const auto inner = enumout({20, 30, 60, 70}, base);
    ASSERT_EQ(inner.size(), 4u);
    EXPECT_EQ(inner[0], (RECT_T{0, 0, 100, 30}));
    EXPECT_EQ(inner[1], (RECT_T{0, 30, 20, 70}));
    EXPECT_EQ(inner[2], (RECT_T{60, 30, 100, 70}));
    EXPECT_EQ(inner[3], (RECT_T{0, 70, 100, 100}));

    EXPECT_TRUE(enumout({-5, -5, 200, 200}, base).empty());

    // A tag beside, below or above base removes nothing, so base comes back as one piece.
    const auto right = enumout({150, 0, 200, 100}, base);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0], base);

    const auto below = enumout({0, 150, 100, 200}, base);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0], base);

    const auto above = enumout({0, -50, 100, -10}, base);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_EQ(above[0], base);

    const auto topband = enumout({0, 0, 100, 40}, base);
    ASSERT_EQ(topband.size(), 1u);
    EXPECT_EQ(topband[0], (RECT_T{0, 40, 100, 100}));

    std::vector<RECT_T> none;
    rect_enumout(nullptr, &base, &none, collect);
    EXPECT_TRUE(none.empty());
}

TEST(Rect, UnionRect) {
    UNIRECT u;
    unionrect_rst(&u);
    EXPECT_EQ(unionrect_get(&u), nullptr);
    const RECT_T a = {0, 0, 10, 10};
    const RECT_T b = {5, -5, 20, 8};
    unionrect_add(&u, &a);
    unionrect_add(&u, &b);
    ASSERT_NE(unionrect_get(&u), nullptr);
    // The bounding box takes the least left and top (0, -5) and the greatest right and bottom (20,
    // 10).
    EXPECT_EQ(*unionrect_get(&u), (RECT_T{0, -5, 20, 10}));
    EXPECT_EQ(u.type, 2);

    unionrect_rst(&u);
    // A null rectangle spoils the union, and adding a afterwards does not bring it back.
    unionrect_add(&u, nullptr);
    unionrect_add(&u, &a);
    EXPECT_EQ(u.type, -1);
    EXPECT_EQ(unionrect_get(&u), nullptr);
}

}  // namespace
