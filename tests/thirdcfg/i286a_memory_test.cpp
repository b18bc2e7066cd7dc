// The native core's page table: every page class, the ROM/RAM mapping with
// the ITF bank, the VRAM access modes, and the text, GRCG, EGC and EMS rules.
#include <string>
#include <vector>

#include "check.h"
#include "io/cgrom.h"
#include "io/crtc.h"
#include "io/egc.h"
#include "io/gdc.h"
#include "mem/memegc.h"
#include "thirdcfg/i286a.h"
#include "thirdcfg/i286a_memory.h"
#include "vram/vram.h"

// The display records the handlers use, and an EGC that only records.
UINT8 vramupdate[0x8000];
UINT8 tramupdate[0x1000];
_GDCS gdcs;
_GRCG grcg;
_CGWINDOW cgwindow;
_EGC egc;

namespace {

struct EgcCall {
    char kind;  // 'r', 'R', 'w', 'W'
    UINT32 address;
    UINT32 value;
};
std::vector<EgcCall> egccalls;

I286AREGS &R = i286acore.s;
UINT8 *const M = i286acore.m;

} // namespace

UINT8 egc_readbyte(UINT32 addr)
{
    egccalls.push_back({'r', addr, 0});
    return 0x99;
}

UINT16 egc_readword(UINT32 addr)
{
    egccalls.push_back({'R', addr, 0});
    return 0x9999;
}

void egc_writebyte(UINT32 addr, UINT8 value)
{
    egccalls.push_back({'w', addr, value});
}

void egc_writeword(UINT32 addr, UINT16 value)
{
    egccalls.push_back({'W', addr, value});
}

namespace {

void fresh(void)
{
    i286a_initialize();
    i286a_reset();
    i286a_setextsize(0);
    i286_memorymap(0);
    i286_vram_dispatch(0x10);
    std::memset(vramupdate, 0, sizeof(vramupdate));
    std::memset(tramupdate, 0, sizeof(tramupdate));
    gdcs = {};
    grcg = {};
    cgwindow = {};
    egc = {};
    egccalls.clear();
    R.tramwait = 1;
    R.vramwait = 2;
    R.grcgwait = 3;
    R.remainclock = 1000;
}

UINT32 rd8(UINT32 a)
{
    return memfn.rd8[a >> 15](a);
}

UINT32 rd16(UINT32 a)
{
    return memfn.rd16[a >> 15](a);
}

void wr8(UINT32 a, UINT32 v)
{
    memfn.wr8[a >> 15](a, v);
}

void wr16(UINT32 a, UINT32 v)
{
    memfn.wr16[a >> 15](a, v);
}

// Clocks charged by f.
template <typename F>
int charged(F f)
{
    const SINT32 before = R.remainclock;
    f();
    return before - R.remainclock;
}

} // namespace

// The table as the program starts, before anything re-points it.
const I286AMEMFN initialmemfn = memfn;

TEST(MemoryMap, PagesAfterStart)
{
    fresh();
    // the initialised table is what mode 0 and VRAM mode 10h install
    CHECK(std::memcmp(&initialmemfn, &memfn, sizeof(memfn)) == 0);
    i286_vram_dispatch(0x08);
    CHECK(std::memcmp(&initialmemfn, &memfn, sizeof(memfn)) != 0);
    fresh();
    struct Row {
        UINT page;
        bool stored;    // a byte write is kept
        int wait;       // clocks per access
    };
    const Row rows[] = {
        {0, true, 0}, {1, true, 0}, {2, true, 0}, {10, true, 0}, {19, true, 0},
        {21, true, 2}, {22, true, 2}, {23, true, 2}, {24, true, 0}, {25, true, 0},
        {26, false, 0}, {27, false, 0}, {28, true, 2}, {29, false, 0}, {30, false, 0},
        {31, false, 0},
    };
    for (const Row &r : rows) {
        const UINT32 a = r.page * 0x8000 + 0x246;
        char what[32];
        std::snprintf(what, sizeof(what), "(page %u)", r.page);
        M[a] = 0x5a;
        M[a + 1] = 0xa5;
        CHECK_EQ_MSG(charged([&] { CHECK_EQ_MSG(rd8(a), 0x5a, what); }), r.wait, what);
        CHECK_EQ_MSG(charged([&] { CHECK_EQ_MSG(rd16(a), 0xa55a, what); }), r.wait, what);
        CHECK_EQ_MSG(charged([&] { wr8(a, 0xc3); }), r.wait, what);
        CHECK_EQ_MSG(M[a], r.stored ? 0xc3 : 0x5a, what);
        wr16(a, 0x1234);
        CHECK_EQ_MSG(M[a] | (M[a + 1] << 8), r.stored ? 0x1234 : (0xa500 | (r.stored ? 0xc3 : 0x5a)), what);
    }
    // pages 0-1 apply the address mask, so the HMA reaches 100000h-10FFFFh
    M[0x000010] = 0x11;
    M[0x100010] = 0x22;
    CHECK_EQ(memfn.rd8[0](0x100010), 0x11);
    R.adrsmask = 0xffffff;
    CHECK_EQ(memfn.rd8[0](0x100010), 0x22);
    memfn.wr16[1](0x10fffe, 0x3344);
    CHECK_EQ(M[0x10fffe], 0x44);
    CHECK_EQ(M[0x10ffff], 0x33);
}

TEST(MemoryMap, TextPageWaitsOncePerAccess)
{
    fresh();
    CHECK_EQ(charged([] { rd8(0xa0000); }), 1);
    CHECK_EQ(charged([] { rd16(0xa0001); }), 1);
    CHECK_EQ(charged([] { wr16(0xa0000, 0x4142); }), 1);
    CHECK_EQ(charged([] { wr8(0xa7000, 1); }), 1);
}

TEST(MemoryMap, EpsonMappingAndItfBank)
{
    fresh();
    M[0xe8010] = 0x11;
    M[0x1e8010] = 0x22;
    M[0xf8010] = 0x33;
    M[0x1f8010] = 0x44;
    // normal machine: E8000h-F7FFFh plain ROM, only F8000h-FFFFFh switches
    R.itfbank = 1;
    CHECK_EQ(rd8(0xe8010), 0x11);
    CHECK_EQ(rd8(0xf8010), 0x44);
    R.itfbank = 0;
    CHECK_EQ(rd8(0xf8010), 0x33);
    wr8(0xd0010, 0x55);
    CHECK_EQ(M[0xd0010], 0);
    // EPSON: RAM under D0000h and the ROM area, reads of E8000h on switch too
    i286_memorymap(1);
    wr8(0xd0010, 0x55);
    CHECK_EQ(M[0xd0010], 0x55);
    wr16(0xda000, 0x6677);
    CHECK_EQ(M[0xda000], 0x77);
    wr8(0xe8011, 0x66);
    CHECK_EQ(M[0xe8011], 0x66);
    wr16(0xf8020, 0x8899);
    CHECK_EQ(M[0xf8020], 0x99);
    CHECK_EQ(M[0xf8021], 0x88);
    R.itfbank = 1;
    CHECK_EQ(rd8(0xe8010), 0x22);
    // both bytes of a word come from the bank in view
    M[0x1ffffe] = 0xab;
    M[0x1fffff] = 0xcd;
    CHECK_EQ(rd16(0xffffe), 0xcdab);
    // with the ITF bank shown a byte lands at its address, a word in the RAM
    // copy E0000h higher
    wr8(0xe8050, 0x12);
    CHECK_EQ(M[0xe8050], 0x12);
    wr16(0xe8060, 0x3456);
    CHECK_EQ(M[0xe8060], 0);
    CHECK_EQ(M[0x1c8060], 0x56);
    CHECK_EQ(M[0x1c8061], 0x34);
    R.itfbank = 0;
    i286_memorymap(0);
    wr8(0xd0010, 0x00);
    CHECK_EQ(M[0xd0010], 0x55);
    wr8(0xe8011, 0x00);
    CHECK_EQ(M[0xe8011], 0x66);
}

namespace {

constexpr UINT32 OFF = 0x0246;

// What a page does with a byte and a word read and write, by probing it
// with distinct values in both graphic pages and the B plane.
std::string classify(UINT page)
{
    const UINT32 a = page * 0x8000 + OFF;
    std::memset(vramupdate, 0, sizeof(vramupdate));
    egccalls.clear();
    grcg.modereg = 0x0e;        // only B takes part
    grcg.tile[0].w = 0x0f0f;
    M[a] = 0x55;
    M[a + 0x100000] = 0x66;
    M[VRAM_B + OFF] = 0x33;
    M[VRAM_B + OFF + 0x100000] = 0x44;
    if (page == 21) {
        M[a] = 0x33;
        M[a + 0x100000] = 0x44;
    }
    std::string s;
    const UINT32 r = rd8(a);
    if (!egccalls.empty()) {
        s = "egc";
    } else if (r == 0xff) {
        s = "none";
    } else if (r == M[a]) {
        s = "vram0";
    } else if (r == M[a + 0x100000]) {
        s = "vram1";
    } else if (r == (~(M[VRAM_B + OFF] ^ 0x0f) & 0xff)) {
        s = "tcr0";
    } else if (r == (~(M[VRAM_B + OFF + 0x100000] ^ 0x0f) & 0xff)) {
        s = "tcr1";
    } else {
        s = "?";
    }
    egccalls.clear();
    const UINT8 b0 = M[VRAM_B + OFF];
    const UINT8 b1 = M[VRAM_B + OFF + 0x100000];
    const UINT8 m0 = M[a];
    const UINT8 m1 = M[a + 0x100000];
    wr8(a, 0xf0);
    s += "/";
    if (!egccalls.empty()) {
        s += "egc";
    } else if (page != 21 && M[a] == 0xf0) {
        s += "vram0";
    } else if (page != 21 && M[a + 0x100000] == 0xf0) {
        s += "vram1";
    } else if (page == 21 && M[a] == 0xf0) {
        s += "vram0";
    } else if (page == 21 && M[a + 0x100000] == 0xf0) {
        s += "vram1";
    } else if (M[VRAM_B + OFF] == 0x0f) {
        s += "tdw0";
    } else if (M[VRAM_B + OFF + 0x100000] == 0x0f) {
        s += "tdw1";
    } else if (M[VRAM_B + OFF] == ((b0 & 0x0f) | (0x0f & 0xf0))) {
        s += "rmw0";
    } else if (M[VRAM_B + OFF + 0x100000] == ((b1 & 0x0f) | (0x0f & 0xf0))) {
        s += "rmw1";
    } else if (M[a] == m0 && M[a + 0x100000] == m1 && M[VRAM_B + OFF] == b0 && M[VRAM_B + OFF + 0x100000] == b1) {
        s += "none";
    } else {
        s += "?";
    }
    return s;
}

// The same for the word handlers at an even address.
std::string classifyword(UINT page)
{
    const UINT32 a = page * 0x8000 + OFF;
    egccalls.clear();
    grcg.modereg = 0x0e;
    grcg.tile[0].w = 0x0f0f;
    std::memset(M + 0xa8000, 0, 0x18000);
    std::memset(M + 0x1a8000, 0, 0x18000);
    std::memset(M + 0xe0000, 0, 0x8000);
    std::memset(M + 0x1e0000, 0, 0x8000);
    M[a] = 0x55;
    M[a + 1] = 0x56;
    M[a + 0x100000] = 0x66;
    M[a + 0x100001] = 0x67;
    if (page != 21) {
        M[VRAM_B + OFF + 0x100000] = 0x44;
    }
    const UINT32 r = rd16(a);
    const UINT32 b0 = M[VRAM_B + OFF] | (M[VRAM_B + OFF + 1] << 8);
    const UINT32 b1 = M[VRAM_B + OFF + 0x100000] | (M[VRAM_B + OFF + 0x100001] << 8);
    std::string s;
    if (!egccalls.empty()) {
        s = (egccalls[0].kind == 'R') ? "egc" : "?";
    } else if (r == 0xffff) {
        s = "none";
    } else if (r == 0x5655) {
        s = "vram0";
    } else if (r == 0x6766) {
        s = "vram1";
    } else if (r == (~(b0 ^ 0x0f0f) & 0xffff)) {
        s = "tcr0";
    } else if (r == (~(b1 ^ 0x0f0f) & 0xffff)) {
        s = "tcr1";
    } else {
        s = "?";
    }
    return s;
}

} // namespace

TEST(MemoryMap, VramDispatchPerMode)
{
    const char *rows[16] = {
        "vram0/vram0", "vram1/vram1", "vram0/vram0", "vram1/vram1",
        "vram0/vram0", "vram1/vram1", "vram0/vram0", "vram1/vram1",
        "tcr0/tdw0", "tcr1/tdw1", "egc/egc", "egc/egc",
        "vram0/rmw0", "vram1/rmw1", "egc/egc", "egc/egc",
    };
    for (UINT mode = 0; mode < 0x20; mode++) {
        fresh();
        i286_vram_dispatch(mode);
        char what[32];
        std::snprintf(what, sizeof(what), "(mode %02X)", mode);
        for (UINT page : {21u, 22u, 23u, 28u}) {
            const std::string want = (page == 28 && !(mode & 0x10)) ? "none/none" : rows[mode & 15];
            const std::string got = classify(page);
            CHECK_EQ_MSG(got == want, true, (what + (" page " + std::to_string(page)) + " got " + got).c_str());
            const std::string wantw = want.substr(0, want.find('/'));
            const std::string gotw = classifyword(page);
            CHECK_EQ_MSG(gotw == wantw, true, (what + (" word page " + std::to_string(page)) + " got " + gotw).c_str());
        }
        // the other pages keep their handlers
        M[0x9fff0] = 0x12;
        CHECK_EQ(rd8(0x9fff0), 0x12);
    }
}

TEST(MemoryMap, PlaneWordReadAndMarks)
{
    fresh();
    M[0xe0000] = 0x34;
    M[0xe0001] = 0x12;
    i286_vram_dispatch(0x00);
    CHECK_EQ(rd16(0xe0000), 0xffff);
    i286_vram_dispatch(0x10);
    CHECK_EQ(rd16(0xe0000), 0x1234);
    // a word at the last offset of the B plane marks offsets 7FFFh and 0
    wr16(0xaffff, 0xbeef);
    CHECK_EQ(vramupdate[0x7fff], 1);
    CHECK_EQ(vramupdate[0], 1);
    CHECK_EQ(gdcs.grphdisp & 1, 1);
    i286_vram_dispatch(0x11);
    wr8(0xb0010, 0x77);
    CHECK_EQ(M[0x1b0010], 0x77);
    CHECK_EQ(vramupdate[0x10], 2);
    CHECK_EQ(gdcs.grphdisp & 2, 2);
}

TEST(MemoryMap, GrcgRules)
{
    fresh();
    i286_vram_dispatch(0x18);   // TCR/TDW page 0
    grcg.modereg = 0x0f;
    CHECK_EQ(rd8(0xa8100), 0xff);
    CHECK_EQ(rd16(0xa8101), 0xffff);
    // all four planes, tiles B R G E
    grcg.modereg = 0x00;
    const UINT16 tiles[4] = {0x1122, 0x3344, 0x5566, 0x7788};
    const UINT32 planes[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};
    for (UINT i = 0; i < 4; i++) {
        grcg.tile[i].w = tiles[i];
        M[planes[i] + 0x100] = static_cast<UINT8>(tiles[i]);
        M[planes[i] + 0x101] = static_cast<UINT8>(tiles[i] >> 8);
    }
    M[VRAM_G + 0x100] ^= 0x81;  // two pixels of G differ
    CHECK_EQ(rd8(0xb0100), 0x7e);
    CHECK_EQ(rd16(0xb0100), 0xff7e);
    CHECK_EQ(charged([] { rd8(0xb0100); }), 3);
    // TDW ignores the data and stores each tile's low byte, both bytes of a word
    wr16(0xa8200, 0x0000);
    for (UINT i = 0; i < 4; i++) {
        CHECK_EQ(M[planes[i] + 0x200], static_cast<UINT8>(tiles[i]));
        CHECK_EQ(M[planes[i] + 0x201], static_cast<UINT8>(tiles[i]));
    }
    CHECK_EQ(vramupdate[0x200], 1);
    CHECK_EQ(vramupdate[0x201], 1);
    // RMW: 00h changes nothing and marks nothing; other data mixes
    i286_vram_dispatch(0x1c);
    std::memset(vramupdate, 0, sizeof(vramupdate));
    for (UINT i = 0; i < 4; i++) {
        M[planes[i] + 0x300] = 0xf0;
        M[planes[i] + 0x301] = 0xf0;
    }
    CHECK_EQ(charged([] { wr8(0xa8300, 0x00); }), 3);
    CHECK_EQ(M[VRAM_B + 0x300], 0xf0);
    CHECK_EQ(vramupdate[0x300], 0);
    wr16(0xa8300, 0x0000);
    CHECK_EQ(vramupdate[0x300], 0);
    wr8(0xa8300, 0x3c);
    CHECK_EQ(M[VRAM_B + 0x300], (0xf0 & ~0x3c) | (0x22 & 0x3c));
    CHECK_EQ(M[VRAM_E + 0x300], (0xf0 & ~0x3c) | (0x88 & 0x3c));
    CHECK_EQ(vramupdate[0x300], 1);
    wr16(0xa8300, 0x0ff0);
    // R: F0C4h & ~0FF0h | 3344h & 0FF0h
    CHECK_EQ(M[VRAM_R + 0x300], 0x44);
    CHECK_EQ(M[VRAM_R + 0x301], 0xf3);
    // FFh acts as TDW
    wr8(0xa8400, 0xff);
    CHECK_EQ(M[VRAM_G + 0x400], 0x66);
}

TEST(MemoryMap, EgcOddWordOrder)
{
    fresh();
    i286_vram_dispatch(0x1a);
    wr16(0xa8000, 0x1234);
    CHECK_EQ(egccalls.size(), 1u);
    CHECK_EQ(egccalls[0].kind, 'W');
    egccalls.clear();
    wr16(0xa8001, 0x1234);
    CHECK_EQ(egccalls.size(), 2u);
    CHECK_EQ(egccalls[0].address, 0xa8001u);
    CHECK_EQ(egccalls[0].value, 0x34u);
    CHECK_EQ(egccalls[1].address, 0xa8002u);
    egccalls.clear();
    egc.sft = 0x1000;
    wr16(0xa8001, 0x1234);
    CHECK_EQ(egccalls[0].address, 0xa8002u);
    CHECK_EQ(egccalls[0].value, 0x12u);
    CHECK_EQ(egccalls[1].address, 0xa8001u);
    egccalls.clear();
    CHECK_EQ(rd16(0xa8001), 0x9999);
    CHECK_EQ(egccalls[0].address, 0xa8002u);
    CHECK_EQ(egccalls[1].address, 0xa8001u);
    CHECK_EQ(charged([] { rd16(0xa8001); }), 3);
}

TEST(MemoryMap, EmsWindows)
{
    fresh();
    i286a_setextsize(0x100000);
    i286a_setemm(1, 0x120000);
    i286a_setemm(2, 0x20000);
    i286a_setemm(0, 0x30000);
    R.ext[0x23fff] = 0xaa;      // last byte of window 1
    M[0x20000] = 0xbb;          // first byte of window 2
    M[0x30000] = 0xcc;          // first byte of window 0
    M[0xcffff] = 0xdd;          // window 3 is still the default frame
    CHECK_EQ(rd16(0xc7fff), 0xbbaa);
    CHECK_EQ(rd16(0xcffff), 0xccdd);
    wr16(0xc7fff, 0x1122);
    CHECK_EQ(R.ext[0x23fff], 0x22);
    CHECK_EQ(M[0x20000], 0x11);
    wr8(0xc0005, 0x77);
    CHECK_EQ(M[0x30005], 0x77);
    i286a_deinitialize();
}

TEST(MemoryMap, TextVramAndCgWindow)
{
    fresh();
    cgwindow.low = 0x1000;
    cgwindow.high = 0x2000;
    M[FONT_ADRS + 0x1000 + 0] = 0x10;
    M[FONT_ADRS + 0x1000 + 15] = 0x1f;
    M[FONT_ADRS + 0x2000 + 3] = 0x23;
    M[0xa4000] = 0xee;
    M[0xa3fff] = 0x3f;
    M[0xa5000] = 0x50;
    CHECK_EQ(rd8(0xa4000), 0x10);
    CHECK_EQ(rd8(0xa4007), 0x23);      // odd: high, row 3
    CHECK_EQ(rd8(0xa401e), 0x1f);      // row 15
    CHECK_EQ(rd8(0xa4020), 0x10);      // rows repeat every 32 bytes
    CHECK_EQ(rd16(0xa3fff), 0x103f);
    M[FONT_ADRS + 0x2000 + 15] = 0x2f;
    CHECK_EQ(rd16(0xa4fff), 0x502f);

    // characters, attributes and the memory-switch bytes
    wr8(0xa0010, 0x41);
    CHECK_EQ(M[0xa0010], 0x41);
    CHECK_EQ(tramupdate[8], 1);
    CHECK_EQ(gdcs.textdisp & 1, 1);
    wr8(0xa2011, 0x99);
    CHECK_EQ(M[0xa2011], 0);
    wr8(0xa3fe2, 0x12);
    CHECK_EQ(M[0xa3fe2], 0);
    wr8(0xa3fe0, 0x34);
    CHECK_EQ(M[0xa3fe0], 0x34);
    gdcs.msw_accessable = 1;
    wr8(0xa3fe2, 0x12);
    CHECK_EQ(M[0xa3fe2], 0x12);
    gdcs.msw_accessable = 0;

    // words: even attribute words keep only the low byte; an odd word up to
    // A1FFFh stores both bytes and marks both cells
    wr16(0xa2020, 0x5678);
    CHECK_EQ(M[0xa2020], 0x78);
    CHECK_EQ(M[0xa2021], 0);
    std::memset(tramupdate, 0, sizeof(tramupdate));
    wr16(0xa1fff, 0xabcd);
    CHECK_EQ(M[0xa1fff], 0xcd);
    CHECK_EQ(M[0xa2000], 0xab);
    CHECK_EQ(tramupdate[0xfff], 1);
    CHECK_EQ(tramupdate[0], 1);
    wr16(0xa2031, 0x1357);
    CHECK_EQ(M[0xa2031], 0);
    CHECK_EQ(M[0xa2032], 0x13);
    // A3FFFh: the low byte is dropped, the high byte lands in the array at
    // A4000h, where the CG window hides it
    wr16(0xa3fff, 0x6655);
    CHECK_EQ(M[0xa3fff], 0x3f);
    CHECK_EQ(M[0xa4000], 0x66);
    CHECK_EQ(rd8(0xa4000), 0x10);

    // the CG window takes odd bytes only while writable
    wr8(0xa4003, 0x77);
    CHECK_EQ(M[FONT_ADRS + 0x2000 + 1], 0);
    cgwindow.writable = 1;
    wr8(0xa4002, 0x77);
    CHECK_EQ(M[FONT_ADRS + 0x1000 + 1], 0);
    CHECK_EQ(cgwindow.writable, 1);
    wr8(0xa4003, 0x77);
    CHECK_EQ(M[FONT_ADRS + 0x2000 + 1], 0x77);
    CHECK_EQ(cgwindow.writable, 0x81);
    wr16(0xa4004, 0x8899);
    CHECK_EQ(M[FONT_ADRS + 0x2000 + 2], 0x88);
    CHECK_EQ(M[FONT_ADRS + 0x1000 + 2], 0);
    wr8(0xa5001, 0x44);
    CHECK_EQ(M[0xa5001], 0);
    // a window pointing past the memory reads FFh and takes no write
    cgwindow.high = 0x00ffffff;
    CHECK_EQ(rd8(0xa4001), 0xff);
    wr8(0xa4001, 0x12);
}

CHECK_MAIN
