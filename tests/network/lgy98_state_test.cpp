// The board's two save-state sections: layout, round trip and refusals.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "board.h"
#include "statsave.h"
#include "tests/common/statefile.h"

using namespace lgytest;

namespace {

std::string testpath(const char *name)
{
    const std::string top = std::string(VQ7_BINARY_DIR) + "/network_test";
    mkdir(top.c_str(), 0755);
    return top + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Offset of a section's data in the file; its size through *size.
size_t section(const Bytes &f, const char *name, UINT32 *size)
{
    STATEFILE sf = split(f);
    if (!sf.has(name)) {
        ADD_FAILURE() << "no section " << name;
        *size = 0;
        return 0;
    }
    const SECTION &s = sf[name];
    *size = (UINT32)s.data.size();
    return s.offset + 16;
}

TEST_F(Board, StateSections)
{
    boot(12);
    ring(0x46, 0x80, 0x46, 0x46, 0x04);
    const std::vector<UINT8> f = frame(MAC, 100);
    lgy98_recieve_packet(f.data(), 100);
    const std::string good = testpath("good.sav");
    ASSERT_EQ(state_save(good), 0);
    const Bytes file = readbytes(good);
    UINT32 size;
    const size_t at = section(file, "LGY98", &size);
    EXPECT_EQ(size, 49208u);
    EXPECT_EQ(rd32(file, at + 4), 0x4600u);           // start
    EXPECT_EQ(rd32(file, at + 8), 0x8000u);           // stop
    EXPECT_EQ(file[at + 2], 12);                      // irq
    EXPECT_EQ(file[at + 25], 0x04);                   // rxcr
    EXPECT_EQ(file[at + 35], 0x47);                   // curpag
    EXPECT_EQ(file[at + 48], MAC[0]);                 // macaddr
    EXPECT_EQ(file[at + 54 + 0x4600], 0x01);   // ring header in mem
    EXPECT_EQ(file[at + 54 + 0x4604 + 6], 7);
    const size_t cat = section(file, "LGY98CFG", &size);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(file[cat], 1);
    EXPECT_EQ(rd32(file, cat + 4), 0x10d0u);
    EXPECT_EQ(file[cat + 8], 12);

    // a second frame, then back to the saved ring
    lgy98_recieve_packet(f.data(), 100);
    EXPECT_EQ(page1(7), 0x48);
    ASSERT_EQ(state_load(good), 0);
    EXPECT_EQ(lgy98.isr & 0x80, 0x80);   // the bind reset the controller
    EXPECT_EQ(page1(7), 0x47);
    EXPECT_EQ(lgy98.mem[0x4604 + 6], 7);
    EXPECT_EQ(lgy98.mem[0x4700], 0x00);
    lgy98_recieve_packet(f.data(), 100);
    EXPECT_EQ(page1(7), 0x48);

    // crafted sections are refused and change nothing
    struct CASE {
        const char *what;
        std::function<void(Bytes &, size_t, size_t)> spoil;
    } cases[] = {
        {"board IRQ", [](Bytes &b, size_t r, size_t) { b[r + 2] = 7; }},
        {"configured IRQ", [](Bytes &b, size_t, size_t c) { b[c + 8] = 9; }},
        {"start inside a page", [](Bytes &b, size_t r, size_t) { b[r + 4] = 0x01; }},
        {"stop beyond 16 bits", [](Bytes &b, size_t r, size_t) { b[r + 10] = 0x01; }},
        {"remote address beyond 16 bits", [](Bytes &b, size_t r, size_t) { b[r + 22] = 0x01; }},
        {"base beyond 16 bits", [](Bytes &b, size_t, size_t c) { b[c + 6] = 0x01; }},
    };
    const std::string crafted = testpath("crafted.sav");
    for (const CASE &c : cases) {
        const std::vector<UINT8> mem(lgy98.mem, lgy98.mem + LGY98_MEMSIZE);
        const UINT8 curr = page1(7);
        Bytes b = file;
        UINT32 s;
        c.spoil(b, section(b, "LGY98", &s), section(b, "LGY98CFG", &s));
        writebytes(crafted, b);
        EXPECT_EQ(state_load(crafted), STATFLAG_FAILURE) << c.what;
        EXPECT_TRUE(std::equal(mem.begin(), mem.end(), lgy98.mem)) << c.what;
        EXPECT_EQ(page1(7), curr) << c.what;
    }

    // a ring a state file may hold that reaches past the buffer loads, but
    // stores nothing there
    Bytes b = file;
    UINT32 s;
    const size_t r = section(b, "LGY98", &s);
    b[r + 9] = 0xff;    // stop FF00h
    b[r + 35] = 0xfe;   // current page FEh
    b[r + 12] = 0x46;
    writebytes(crafted, b);
    ASSERT_EQ(state_load(crafted), 0);
    const std::vector<UINT8> mem(lgy98.mem, lgy98.mem + LGY98_MEMSIZE);
    lgy98_recieve_packet(f.data(), 100);
    EXPECT_TRUE(std::equal(mem.begin(), mem.end(), lgy98.mem));
    EXPECT_EQ(page1(7), 0xfe);
}

}  // namespace
