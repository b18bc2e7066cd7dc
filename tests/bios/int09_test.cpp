// The native halves of INT 09h (keyboard), 0Ch (RS-232C receive) and 13h
// (floppy results), and the key buffer as INT 18h reads it.
#include <cstring>
#include <deque>

#include "bios/bios.h"
#include "bios/bios09.h"
#include "bios/bios18.h"
#include "bios/biosmem.h"
#include "bios_fixture.h"
#include "cpucore.h"
#include "io/iocore.h"

namespace {

class Int09 : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        bios0x09_init();
    }

    static void key(UINT8 code)
    {
        CPU_AL = code;
        bios0x09();
    }

    static std::vector<UINT16> buffer(void)
    {
        std::vector<UINT16> words;
        UINT16 head = rd16(0x0524);
        for (UINT i = 0; i < mem[0x0528]; i++) {
            words.push_back(rd16(head));
            head = (head + 2 >= 0x0522) ? 0x0502 : head + 2;
        }
        return words;
    }

    typedef std::vector<UINT16> W;
};

}  // namespace

TEST_F(Int09, KeysThroughTheShiftTables)
{
    struct CASE {
        std::vector<UINT8> keys;
        std::vector<UINT16> words;
    };
    const CASE cases[] = {
        {{0x1D}, {0x1D61}},
        {{0x71, 0x1D}, {0x1D41}},            // CAPS
        {{0x71, 0x72, 0x1D}, {0x1DC1}},      // kana takes precedence over CAPS
        {{0x70, 0x1D, 0xF0, 0x1D}, {0x1D41, 0x1D61}},
        {{0x7D, 0x01}, {0x0121}},            // right SHIFT
        {{0x62}, {0x6200}},
        {{0x74, 0x62}, {0x9200}},            // CTRL with F1
        {{0x73, 0x1D}, {0x1D9E}},            // GRPH
        {{0x74, 0x1D}, {0x1D01}},            // CTRL
        {{0x35, 0x3E, 0x51}, {0x3500, 0x3E00, 0x5100}},
        {{0x5E}, {0xAE00}},
        {{0x33, 0x52, 0x60, 0x75}, {}},      // no character, or no key word
    };
    for (const CASE &c : cases) {
        bios0x09_init();
        for (UINT8 k : c.keys) {
            key(k);
        }
        EXPECT_EQ(buffer(), c.words) << std::hex << (int)c.keys.back();
    }
}

TEST_F(Int09, KeyStateAndShiftBits)
{
    key(0x1D);
    EXPECT_EQ(mem[0x052A + 3], 0x20);
    key(0x9D);
    EXPECT_EQ(mem[0x052A + 3], 0x00);
    mem[0xA3FF6] = 0x1F;
    key(0x70);
    key(0x72);
    EXPECT_EQ(mem[0x053A], 0x05);
    EXPECT_EQ(mem[0xA3FF6], 0x1F | 0xA0);  // SHIFT and KANA in memory switch 6
    EXPECT_EQ(rd16(0x0522), 0x0FE0);       // kana with shift
    key(0xF2);
    key(0xF0);
    EXPECT_EQ(mem[0x053A], 0x00);
    EXPECT_EQ(rd16(0x0522), 0x0E00);
}

TEST_F(Int09, FullBufferDropsTheSeventeenthKey)
{
    for (UINT i = 0; i < 17; i++) {
        key(0x01);
    }
    EXPECT_EQ(mem[0x0528], 16);
    EXPECT_EQ(rd16(0x0524), 0x0502);
    EXPECT_EQ(rd16(0x0526), 0x0502);  // tail wrapped onto the head
    // INT 18h takes them out and the buffer wraps from 0520h to 0502h
    for (UINT i = 0; i < 16; i++) {
        CPU_AH = 0x00;
        bios0x18();
        EXPECT_EQ(CPU_AX, 0x0131);
    }
    EXPECT_EQ(mem[0x0528], 0);
    key(0x02);
    EXPECT_EQ(buffer(), W({0x0232}));
    EXPECT_EQ(rd16(0x0524), 0x0502);
}

TEST_F(Int09, ReadKeyWaitsAtItsTrap)
{
    CPU_AX = 0x0000;
    CPU_BX = 0x1234;
    CPU_REMAINCLOCK = 5000;
    inttrap(BIOS_TRAP_INT18);
    EXPECT_EQ(CPU_IP, 0x0098);  // the NOP runs again
    EXPECT_EQ(CPU_REMAINCLOCK, -1);
    EXPECT_EQ(CPU_BX, 0x1234);
    key(0x1E);
    CPU_AH = 0x01;
    bios0x18();
    EXPECT_EQ(CPU_BH, 1);
    EXPECT_EQ(CPU_AX, 0x1E73);
    EXPECT_EQ(mem[0x0528], 1);  // sense leaves it
    CPU_AH = 0x05;
    bios0x18();
    EXPECT_EQ(CPU_BH, 1);
    CPU_AH = 0x05;
    bios0x18();
    EXPECT_EQ(CPU_BH, 0);
}

namespace {

// Port 30h-33h of a serial line that received one byte.
UINT8 serialbyte;
UINT8 serial_i30(UINT port)
{
    return serialbyte;
}
UINT8 serial_i32(UINT port)
{
    return 0x87;
}
UINT8 serial_i33(UINT port)
{
    return 0x02;
}

}  // namespace

TEST_F(Int09, SerialReceiveShiftInShiftOut)
{
    iocore_attachinp(0x30, serial_i30);
    iocore_attachinp(0x32, serial_i32);
    iocore_attachinp(0x33, serial_i33);
    // the receive block at 2000:0100h, buffer 2000:0200h-0210h
    bios_wr16(0x0556, 0x0100);
    bios_wr16(0x0558, 0x2000);
    const UINT32 blk = 0x20100;
    bios_wr16(blk + 10, 0x0200);  // HEADP
    bios_wr16(blk + 12, 0x0210);  // TAILP
    bios_wr16(blk + 16, 0x0200);  // PUTP
    bios_wr16(blk + 18, 0x0200);  // GETP
    mem[0x055B] = 0x80;           // shift in/out handled
    serialbyte = 0x0E;
    bios0x0c();
    EXPECT_EQ(rd16(blk + 14), 0);  // nothing stored
    EXPECT_TRUE(mem[0x055B] & 0x10);
    serialbyte = 0x41;
    bios0x0c();
    EXPECT_EQ(rd16(0x20200), 0xC186);  // character, status & FCh, lines & 03h
    EXPECT_EQ(rd16(blk + 14), 1);
    EXPECT_EQ(rd16(blk + 16), 0x0202);
    EXPECT_TRUE(mem[blk] & 0x80);
}

namespace {

// A floppy controller that ends a seek: it takes SENSE INTERRUPT STATUS once
// and offers ST0 and the cylinder, then answers the next one with 80h.
std::deque<UINT8> fdcresults;
BOOL fdcsensed;
UINT8 fake_i90(UINT port)
{
    return fdcresults.empty() ? 0x80 : 0xD0;
}
void fake_o92(UINT port, UINT8 dat)
{
    if (dat == 0x08) {
        if (!fdcsensed) {
            fdcresults = {0x21, 0x05};
            fdcsensed = TRUE;
        } else {
            fdcresults = {0x80};
        }
    }
}
UINT8 fake_i92(UINT port)
{
    const UINT8 b = fdcresults.front();
    fdcresults.pop_front();
    return b;
}

}  // namespace

TEST_F(Int09, FloppyInterruptStoresTheResults)
{
    iocore_attachinp(0x90, fake_i90);
    iocore_attachout(0x92, fake_o92);
    iocore_attachinp(0x92, fake_i92);
    fdcresults.clear();
    fdcsensed = FALSE;
    mem[0x055E] = 0;
    inttrap(BIOS_TRAP_INT13);
    EXPECT_EQ(mem[0x0564 + 8], 0x21);
    EXPECT_EQ(mem[0x0564 + 9], 0x05);
    EXPECT_EQ(mem[0x055E], 0x02);
}
