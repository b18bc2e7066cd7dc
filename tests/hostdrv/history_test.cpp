// The history of shared folders: the order after each pick.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "generic/hostdrvhist.h"

namespace {

typedef std::vector<std::string> Slots;

// Clearing the whole table first makes the slots beyond the given list empty strings. The list
// must not be longer than HOSTDRV_HISTORY, as nothing here checks the index.
void set(const Slots &slots)
{
    std::memset(s_hostdrvdir, 0, sizeof(s_hostdrvdir));
    for (size_t i = 0; i < slots.size(); i++) {
        std::snprintf(s_hostdrvdir[i], HOSTDRV_HISTORYSLOT, "%s", slots[i].c_str());
    }
}

// Unused slots are returned as empty strings, so an expected list has to spell out all of them to
// compare equal.
Slots get(void)
{
    Slots s;
    for (UINT i = 0; i < HOSTDRV_HISTORY; i++) {
        s.push_back(s_hostdrvdir[i]);
    }
    return s;
}

}  // namespace

TEST(HostDrvHistory, OrderAfterPicks)
{
    // With no empty slot left, a new folder has to push "/s9" out.
    const Slots full = {"/s0", "/s1", "/s2", "/s3", "/s4", "/s5", "/s6", "/s7", "/s8", "/s9"};
    struct CASE {
        const char *what;
        Slots before;
        std::vector<const char *> picks;
        Slots after;
    };
    const CASE cases[] = {
        {"three new folders", {}, {"/a", "/b", "/c"}, {"/c", "/b", "/a", "", "", "", "", "", "", ""}},
        {"one already listed moves to the front", {}, {"/a", "/b", "/c", "/a"},
         {"/a", "/c", "/b", "", "", "", "", "", "", ""}},
        {"the front one stays", {}, {"/a", "/b", "/b"}, {"/b", "/a", "", "", "", "", "", "", "", ""}},
        {"slot 3 to the front, 4 to 9 unchanged", full, {"/s3"},
         {"/s3", "/s0", "/s1", "/s2", "/s4", "/s5", "/s6", "/s7", "/s8", "/s9"}},
        {"the last slot to the front", full, {"/s9"},
         {"/s9", "/s0", "/s1", "/s2", "/s3", "/s4", "/s5", "/s6", "/s7", "/s8"}},
        {"a new folder pushes the oldest out", full, {"/new"},
         {"/new", "/s0", "/s1", "/s2", "/s3", "/s4", "/s5", "/s6", "/s7", "/s8"}},
        {"an empty path changes nothing", {"/a", "/b"}, {""}, {"/a", "/b", "", "", "", "", "", "", "", ""}},
    };
    for (const CASE &c : cases) {
        set(c.before);
        // Picks build on each other and only the final order is compared. After "/a", "/b", "/c"
        // the list is c, b, a; picking "/a" again gives a, c, b with no second "/a".
        for (const char *p : c.picks) {
            hostdrv_setcurrentpath(p);
        }
        EXPECT_EQ(get(), c.after) << c.what;
    }
}

// A path is kept to the configuration item's 4096 bytes.
TEST(HostDrvHistory, LongPathIsCutToTheItem)
{
    set({});
    // 5001 characters with the slash, more than a slot can hold.
    const std::string longpath = "/" + std::string(5000, 'x');
    hostdrv_setcurrentpath(longpath.c_str());
    // One byte of MAX_PATH goes to the terminating null. The comparison after it shows that the
    // start of the path is kept, not its end.
    EXPECT_EQ(std::strlen(s_hostdrvdir[0]), MAX_PATH - 1);
    EXPECT_EQ(std::string(s_hostdrvdir[0]), longpath.substr(0, MAX_PATH - 1));
}
