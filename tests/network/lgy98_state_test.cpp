// The board's two save-state sections: layout, round trip and refusals.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "board.h"
#include "statsave.h"

using namespace lgytest;

namespace {

using Bytes = std::vector<UINT8>;

std::string testpath(const char *name)
{
    const std::string top = std::string(VQ7_BINARY_DIR) + "/network_test";
    mkdir(top.c_str(), 0755);
    return top + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

Bytes readbytes(const std::string &path)
{
    Bytes data;
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) {
        return data;
    }
    UINT8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), fp)) > 0) {
        data.insert(data.end(), buf, buf + n);
    }
    std::fclose(fp);
    return data;
}

void writebytes(const std::string &path, const Bytes &data)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), fp), data.size());
    std::fclose(fp);
}

UINT32 rd32(const Bytes &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((UINT32)b[at + 3] << 24);
}

// Offset of a section's data in the file (48-byte head, 16-byte section
// headers, sections padded to 16 bytes); its size through *size.
size_t section(const Bytes &f, const char *name, UINT32 *size)
{
    size_t pos = 48;
    while (pos + 16 <= f.size()) {
        const UINT32 n = rd32(f, pos + 12);
        if (std::strncmp(reinterpret_cast<const char *>(&f[pos]), name, 10) == 0) {
            *size = n;
            return pos + 16;
        }
        pos += 16 + ((n + 15) & ~15u);
    }
    ADD_FAILURE() << "no section " << name;
    *size = 0;
    return 0;
}

int save(const std::string &path)
{
    statsave_save(path.c_str());
    g_u8ControlState = 0;
    return statsave_save_d();
}

int load(const std::string &path)
{
    statsave_load(path.c_str());
    g_u8ControlState = 0;
    return statsave_load_d();
}

TEST_F(Board, StateSections)
{
    boot(12);
    ring(0x46, 0x80, 0x46, 0x46, 0x04);
    const std::vector<UINT8> f = frame(MAC, 100);
    lgy98_recieve_packet(f.data(), 100);
    const std::string good = testpath("good.sav");
    ASSERT_EQ(save(good), 0);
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
    ASSERT_EQ(load(good), 0);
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
        EXPECT_EQ(load(crafted), STATFLAG_FAILURE) << c.what;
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
    ASSERT_EQ(load(crafted), 0);
    const std::vector<UINT8> mem(lgy98.mem, lgy98.mem + LGY98_MEMSIZE);
    lgy98_recieve_packet(f.data(), 100);
    EXPECT_TRUE(std::equal(mem.begin(), mem.end(), lgy98.mem));
    EXPECT_EQ(page1(7), 0xfe);
}

}  // namespace
