// INT 1Ah: the PCI BIOS through the stub's INT 1Ah frame, BIOS32 and INT 1Fh
// AH = CCh; the printer and cassette functions.
#include <cstring>

#include "bios/bios.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "io/pci/pcidev.h"
#include "tests/bios/bios_fixture.h"

namespace {

constexpr UINT16 FRAME = 0x0F00 - 12;  // SS:SP while the INT 1Ah trap runs
constexpr UINT32 PCI_ = 0x20494350;    // "PCI "

class Int1a : public BiosTest {
protected:
    void SetUp() override
    {
        reset([](VQ7CFG &c) {
            c.usepci = 1;
            c.pci_bios32 = 1;
        });
    }

    // The trap as the stub's handler calls it: trap return, DX and DS
    // pushed, above them the interrupt's IP, CS and flags.
    static void int1a(UINT16 ax, UINT16 dx = 0)
    {
        CPU_AX = ax;
        CPU_SS = 0;
        CPU_SS_BASE = 0;
        CPU_SP = FRAME;
        memr_write16(0, FRAME, 0x0B0C);        // back into the handler
        memr_write16(0, FRAME + 2, dx);        // DX
        memr_write16(0, FRAME + 4, 0x0000);    // DS
        memr_write16(0, FRAME + 6, 0x0500);    // caller IP, CS
        memr_write16(0, FRAME + 8, 0x0000);
        memr_write16(0, FRAME + 10, (UINT16)(CPU_FLAG & ~C_FLAG));
        CPU_DX = 0xEEEE;  // the register is the stub's, the caller's DX is pushed
        CPU_CS = 0xFD80;
        CPU_CS_BASE = 0xFD800;
        CPU_IP = (UINT16)(BIOS_TRAP_INT1A - 0xFD800 + 1);
        ASSERT_EQ(biosfunc(BIOS_TRAP_INT1A), 1u);
    }
    static UINT16 dxout(void) { return memr_read16(0, FRAME + 2); }
    static bool carryout(void) { return (memr_read16(0, FRAME + 10) & C_FLAG) != 0; }
};

TEST_F(Int1a, InstallationCheck)
{
    CPU_EDX = 0;
    int1a(0xB101);
    EXPECT_EQ(CPU_AX, 0x0001);
    EXPECT_EQ(CPU_BX, 0x0200);
    EXPECT_EQ(CPU_CL, 0x00);
    EXPECT_EQ((CPU_EDX & 0xFFFF0000) >> 16, 0x2049u);  // the high half stays in EDX
    EXPECT_EQ(dxout(), 0x4350);                           // the low half goes back through POP DX
    EXPECT_FALSE(carryout());
}

TEST_F(Int1a, FindDeviceAndClass)
{
    struct CASE {
        UINT16 ax;
        UINT16 cx;
        UINT16 dx;
        UINT32 ecxhigh;
        UINT16 si;
        UINT8 ah;
        UINT8 bl;
    };
    const CASE cases[] = {
        {0xB102, 0x0001, 0x1033, 0, 0, 0x00, 0x30},  // the C-bus bridge
        {0xB102, 0x0009, 0x1033, 0, 0, 0x00, 0x38},
        {0xB102, 0x04A3, 0x8086, 0, 0, 0x00, 0x00},
        {0xB102, 0x0002, 0x1033, 0, 0, 0x86, 0xFF},
        {0xB103, 0x8000, 0, 0x0006, 0, 0x00, 0x30},  // class 068000h
        {0xB103, 0x8000, 0, 0x0006, 1, 0x86, 0xFF},  // only one of them
        {0xB103, 0x0000, 0, 0x0006, 0, 0x00, 0x00},
        {0xB106, 0, 0, 0, 0, 0x81, 0xFF},
        {0xB10F, 0, 0, 0, 0, 0x88, 0xFF},
        {0xB1F0, 0, 0, 0, 0, 0x81, 0xFF},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ax << " " << c.cx);
        CPU_ECX = (c.ecxhigh << 16) | c.cx;
        CPU_SI = c.si;
        CPU_BX = 0xFFFF;
        CPU_EAX = 0;
        int1a(c.ax, c.dx);
        EXPECT_EQ(CPU_AH, c.ah);
        EXPECT_EQ(CPU_BL, c.bl);
        EXPECT_EQ(carryout(), c.ah != 0);
    }
}

TEST_F(Int1a, ConfigurationReadsAndWrites)
{
    struct CASE {
        UINT16 ax;
        UINT8 bh;
        UINT8 bl;
        UINT16 di;
        UINT32 ecx;     // in
        UINT8 ah;
        UINT32 expect;  // ECX out for reads
    };
    const CASE reads[] = {
        {0xB10A, 0, 0x30, 0x00, 0, 0x00, 0x00011033},
        {0xB109, 0, 0x30, 0x02, 0, 0x00, 0x00000001},
        {0xB108, 0, 0x30, 0x0B, 0, 0x00, 0x00000006},
        {0xB10A, 0, 0x37, 0x00, 0, 0x00, 0x00011033},  // the function bits are ignored
        {0xB109, 0, 0x30, 0x100, 0, 0x87, 0x0000FFFF},
        {0xB109, 1, 0x30, 0x00, 0, 0x00, 0x0000FFFF},  // bus 1
        {0xB10A, 0, 0x28, 0x00, 0, 0x00, 0xFFFFFFFF},  // empty slot
    };
    for (const CASE &c : reads) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ax << " " << (int)c.bl << " " << c.di);
        CPU_ECX = 0;
        CPU_BH = c.bh;
        CPU_BL = c.bl;
        CPU_DI = c.di;
        int1a(c.ax);
        EXPECT_EQ(CPU_AH, c.ah);
        EXPECT_EQ(CPU_ECX, c.expect);
        EXPECT_EQ(carryout(), c.ah != 0);
    }
    const CASE writes[] = {
        {0xB10B, 0, 0x30, 0x00, 0x55, 0x00, 0x00011033},          // masked: the ID stays
        {0xB10D, 0, 0x30, 0x00, 0x12345678, 0x00, 0x00011033},
        {0xB10B, 0, 0x30, 0x44, 0x55, 0x00, 0xFFFBFF55},  // 44h is writable
        {0xB10C, 0, 0x00, 0x60, 0xBEEF, 0x00, 0x2020BEEF},
        {0xB10B, 0, 0x30, 0x100, 0x55, 0x87, 0},
        {0xB10B, 1, 0x30, 0x00, 0x55, 0x86, 0},
        {0xB10B, 0, 0x28, 0x00, 0x55, 0x86, 0},
    };
    for (const CASE &c : writes) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ax << " " << (int)c.bl << " " << c.di);
        CPU_ECX = c.ecx;
        CPU_BH = c.bh;
        CPU_BL = c.bl;
        CPU_DI = c.di;
        int1a(c.ax);
        EXPECT_EQ(CPU_AH, c.ah);
        EXPECT_EQ(carryout(), c.ah != 0);
        if (c.ah == 0) {
            const _PCIDEVICE &dev = pcidev.devices[c.bl >> 3];
            UINT32 v = 0;
            for (UINT i = 0; i < 4; i++) {
                v |= (UINT32)dev.cfgreg8[(c.di & ~3u) + i] << (8 * i);
            }
            EXPECT_EQ(v, c.expect);
        }
    }
}

TEST_F(Int1a, RoutingOptions)
{
    struct CASE {
        UINT16 datacount;
        UINT16 given;
        UINT8 ah;
        UINT16 size;
    };
    const CASE cases[] = {
        {2, 16, 0x89, 32},
        {2, 32, 0x00, 32},
        {4, 63, 0x89, 64},
        {4, 200, 0x00, 64},
    };
    for (UINT16 ax : {0xB10E, 0xB406}) {
        for (const CASE &c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << ax << std::dec << " " << c.datacount << " " << c.given);
            pcidev_updateRoutingTable();
            pcidev.biosdata.datacount = c.datacount;
            pcidev.allirqbitmap = 0x1068;
            std::memset(mem + 0x6000, 0xCC, 0x100);
            // ES:DI = 0500:0010 holds the size and the far pointer 0600:0000
            const UINT8 buf[6] = {(UINT8)c.given, (UINT8)(c.given >> 8), 0x00, 0x00, 0x00, 0x06};
            std::memcpy(mem + 0x5010, buf, sizeof(buf));
            CPU_ES = 0x0500;
            CPU_DI = 0x0010;
            CPU_BX = 0;
            int1a(ax);
            EXPECT_EQ(CPU_AH, c.ah);
            EXPECT_EQ(carryout(), c.ah != 0);
            EXPECT_EQ(rd16(0x5010), c.size);
            if (c.ah == 0) {
                EXPECT_EQ(CPU_BX, 0x1068);
                EXPECT_EQ(mem[0x6001], 12 << 3);  // the first entry: device 12
                EXPECT_EQ(mem[0x6000 + c.size], 0xCC);
            } else {
                EXPECT_EQ(mem[0x6000], 0xCC);
            }
        }
    }
    CPU_BX = 1;
    int1a(0xB10E);
    EXPECT_EQ(CPU_AH, 0x81);
}

TEST_F(Int1a, PlugAndPlayInstallationAndOthers)
{
    CPU_EDX = 0;
    int1a(0xB400);
    EXPECT_EQ(CPU_AX, 0x0000);
    EXPECT_EQ(CPU_BX, 0x0208);
    EXPECT_EQ(CPU_CX, 0x0002);
    EXPECT_EQ(CPU_SI, 0x001F);
    EXPECT_EQ(CPU_EDX >> 16, (UINT32)('G' << 8 | 'F'));
    EXPECT_EQ(dxout(), ('C' << 8) | 'A');
    EXPECT_FALSE(carryout());
    int1a(0xB401);
    EXPECT_EQ(CPU_AH, 0x81);
    EXPECT_TRUE(carryout());
}

TEST_F(Int1a, Bios32ServiceDirectoryAndEntry)
{
    // the BIOS placed the directory in the ROM, pointing at the entry trap
    ASSERT_NE(pcidev.bios32svcdir, 0u);
    const UINT8 *d = mem + pcidev.bios32svcdir;
    EXPECT_EQ(std::memcmp(d, "_32_", 4), 0);
    EXPECT_EQ(d[4] | (d[5] << 8) | (d[6] << 16), 0xFFFE0);

    // a protected-mode caller with a flat code segment, just past the NOP
    CPU_CS_BASE = 0;
    CPU_EAX = 0x49435024;  // "$PCI"
    CPU_EBX = 0;
    bios32func(0xFFFE1);
    EXPECT_EQ(CPU_AL, 0x00);
    EXPECT_EQ(CPU_EBX + CPU_EDX, 0xFFFE0u);
    EXPECT_EQ(CPU_ECX, 1u);
    EXPECT_FALSE(CPU_FLAG & C_FLAG);

    CPU_EAX = 0xB101;
    CPU_EDX = 0;
    bios32func(0xFFFE1);
    EXPECT_EQ(CPU_EDX, PCI_);
    EXPECT_EQ(CPU_BX, 0x0200);

    // a 32-bit routing request takes its buffer at ES:EDI
    pcidev.biosdata.datacount = 2;
    const UINT8 buf[6] = {16, 0, 0, 0, 0, 0x06};
    std::memcpy(mem + 0x5010, buf, sizeof(buf));
    CPU_ES_BASE = 0x5000;
    CPU_EDI = 0x10;
    CPU_EAX = 0xB10E;
    CPU_EBX = 0;
    bios32func(0xFFFE1);
    EXPECT_EQ(CPU_AH, 0x89);
    EXPECT_TRUE(CPU_FLAG & C_FLAG);
    EXPECT_EQ(rd16(0x5010), 32);

    // other places do nothing
    CPU_EAX = 0xB101;
    CPU_EDX = 0;
    bios32func(0xFFFE0);
    EXPECT_EQ(CPU_EDX, 0u);
}

TEST_F(Int1a, Int1fCCCopiesTheCarryOfThePciFunction)
{
    struct CASE {
        UINT8 usepci;
        UINT16 ax;
        bool carry;
    };
    const CASE cases[] = {
        {1, 0xCC01, false},
        {1, 0xCC02, true},   // no device 0000h:0000h
        {0, 0xCC01, true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.usepci << " " << std::hex << c.ax);
        reset([&c](VQ7CFG &cfg) { cfg.usepci = c.usepci; });
        CPU_AX = c.ax;
        CPU_CX = 0;
        CPU_DX = 0;
        CPU_FLAG &= ~C_FLAG;
        inttrap(BIOS_TRAP_INT1F);
        EXPECT_EQ((pushedflags() & C_FLAG) != 0, c.carry);
    }
}

TEST_F(Int1a, WithoutPciTheFunctionsAreNotAnswered)
{
    reset();
    CPU_EDX = 0;
    int1a(0xB101);
    EXPECT_EQ(CPU_AX, 0xB101);
}

}  // namespace
