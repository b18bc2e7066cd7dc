// INT 1Ah without PCI: the cassette answers and the printer functions, with
// a printer that is ready or busy on port 42h.
#include <cstring>
#include <vector>

#include "bios/bios.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "tests/bios/bios_fixture.h"

namespace {

// The port callbacks are plain functions and share their state with the tests through these
// globals. The vectors keep the order of the writes, and a case clears what it is going to check.
std::vector<UINT8> g_printed;
std::vector<UINT8> g_mode;
UINT g_readybytes;  // bytes the printer takes before it is busy

void printer_o40(UINT port, UINT8 dat)
{
    (void)port;
    // Recorded even when the printer is busy, so a byte sent without waiting for ready shows up as
    // an extra one. The count stops at 0 and does not wrap.
    g_printed.push_back(dat);
    if (g_readybytes) {
        g_readybytes--;
    }
}

void printer_o46(UINT port, UINT8 dat)
{
    (void)port;
    g_mode.push_back(dat);
}

UINT8 printer_i42(UINT port)
{
    (void)port;
    // Bit 2 is the ready signal and drops once the count has run out.
    return g_readybytes ? 0x84 : 0x80;
}

class PrinterBios : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        g_printed.clear();
        g_mode.clear();
        g_readybytes = 100;
        iocore_attachout(0x40, printer_o40);
        iocore_attachout(0x46, printer_o46);
        iocore_attachinp(0x42, printer_i42);
    }

    // Enters the trap with CS:IP just past the trap's address in segment FD80h. The stack frame is
    // not filled in, so the tests read their results from registers.
    static void call(UINT32 trap, UINT16 ax)
    {
        CPU_AX = ax;
        CPU_SS = 0;
        CPU_SS_BASE = 0;
        CPU_SP = 0x0F00 - 12;
        CPU_CS = 0xFD80;
        CPU_CS_BASE = 0xFD800;
        CPU_IP = (UINT16)(trap - 0xFD800 + 1);
        biosfunc(trap);
    }
};

TEST_F(PrinterBios, Cassette)
{
    const UINT16 cases[][2] = {{0x0400, 0x02}, {0x0000, 0x00}, {0x0500, 0x00}, {0x0F00, 0x00}};
    for (const auto &c : cases) {
        call(BIOS_TRAP_CMT, c[0]);
        EXPECT_EQ(CPU_AH, c[1]) << std::hex << c[0];
    }
}

TEST_F(PrinterBios, SingleFunctions)
{
    struct CASE {
        UINT16 ax;
        UINT ready;
        UINT8 ah;
        size_t printed;
    };
    const CASE cases[] = {
        {0x1141, 1, 0x01, 1},  // send one byte
        {0x1141, 0, 0x02, 0},
        {0x1200, 1, 0x01, 0},  // status
        {0x1200, 0, 0x00, 0},
        {0x1000, 1, 0x01, 0},  // initialise
        {0x1300, 1, 0x00, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ax << " " << c.ready);
        g_printed.clear();
        g_mode.clear();
        // Here ready is only a flag: 100 leaves the printer ready even after a byte is sent.
        g_readybytes = c.ready ? 100 : 0;
        call(BIOS_TRAP_INT1A, c.ax);
        EXPECT_EQ(CPU_AH, c.ah);
        EXPECT_EQ(g_printed.size(), c.printed);
        if (c.printed) {
            EXPECT_EQ(g_printed[0], c.ax & 0xFF);
        }
        if ((c.ax >> 8) == 0x10) {
            // The order counts: 82h goes out before 0Fh.
            EXPECT_EQ(g_mode, (std::vector<UINT8>{0x82, 0x0F}));
        }
    }
}

TEST_F(PrinterBios, StringFunction)
{
    std::memcpy(mem + 0x5000, "HELLO", 5);
    struct CASE {
        UINT16 cx;
        UINT ready;
        UINT8 ah;
        UINT16 bx;  // after, from 0000h
        UINT16 cxout;
        const char *printed;
    };
    // Each byte printed moves BX up and CX down by one, so a caller can go on where the printer
    // stopped. With room for 2 of 5 bytes, H and E go out, BX ends at 2 and CX at 3. A length of 0
    // answers 02h even with a ready printer.
    const CASE cases[] = {
        {5, 100, 0x00, 5, 0, "HELLO"},
        {5, 0, 0x02, 0, 5, ""},      // busy at the first byte: nothing moves
        {5, 2, 0x02, 2, 3, "HE"},
        {0, 100, 0x02, 0, 0, ""},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << " " << c.ready);
        g_printed.clear();
        g_readybytes = c.ready;
        // 0500:0000 is linear 5000h, where the text lies.
        CPU_ES = 0x0500;
        CPU_BX = 0;
        CPU_CX = c.cx;
        call(BIOS_TRAP_INT1A, 0x3000);
        EXPECT_EQ(CPU_AH, c.ah);
        EXPECT_EQ(CPU_BX, c.bx);
        EXPECT_EQ(CPU_CX, c.cxout);
        EXPECT_EQ(std::string(g_printed.begin(), g_printed.end()), c.printed);
    }
}

}  // namespace
