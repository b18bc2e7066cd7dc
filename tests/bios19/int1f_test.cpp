// INT 1Fh: block moves through guest descriptors and the carry they return.
#include <cstring>
#include <vector>

#include "bios/bios.h"
#include "cpucore.h"
#include "tests/bios/bios_fixture.h"

namespace {

constexpr UINT32 GDT = 0x5000;  // ES:BX = 0500:0000

// Builds a descriptor table in guest memory, calls INT 1Fh with a chosen incoming carry, and reads
// the result from the flags image on the stack. Moves into extended memory are prepared and
// checked through extwrites() and extreads(), which lift the A20 mask for the access.
class Int1f : public BiosTest {
protected:
    void SetUp() override
    {
        // The moves to 100000h need memory above 1 MB to land in.
        reset([](VQ7CFG &c) { c.EXTMEM = 1; });
    }

    static void descriptors(UINT32 sbase, UINT16 slimit, UINT32 dbase, UINT16 dlimit)
    {
        std::memset(mem + GDT, 0, 0x30);
        // Writes the limit to bytes 0 and 1, the 24-bit base to bytes 2 to 4 and the access byte
        // 93h (present, writable data) to byte 5. A base of 100000h is stored as 00h, 00h, 10h.
        auto set = [](UINT32 at, UINT32 base, UINT16 limit) {
            mem[at] = (UINT8)limit;
            mem[at + 1] = (UINT8)(limit >> 8);
            mem[at + 2] = (UINT8)base;
            mem[at + 3] = (UINT8)(base >> 8);
            mem[at + 4] = (UINT8)(base >> 16);
            mem[at + 5] = 0x93;
        };
        set(GDT + 0x10, sbase, slimit);
        set(GDT + 0x18, dbase, dlimit);
    }

    static UINT call(UINT8 ah, UINT16 cx = 0, UINT16 si = 0, UINT16 di = 0, BOOL carry = FALSE)
    {
        // The incoming carry is set explicitly, so a service that leaves it alone can be told from
        // one that sets or clears it.
        CPU_FLAG = (UINT16)(carry ? (CPU_FLAG | C_FLAG) : (CPU_FLAG & ~C_FLAG));
        CPU_AH = ah;
        CPU_CX = cx;
        CPU_SI = si;
        CPU_DI = di;
        CPU_ES = (UINT16)(GDT >> 4);
        CPU_BX = 0;
        return inttrap(BIOS_TRAP_INT1F);
    }

    // The bus as the guest sees it with A20 on (the move turns it off).
    static void extreads(UINT32 address, void *dat, UINT leng)
    {
        // With the 20-bit mask, address 100000h would fold back to 0. The old mask is put back
        // afterwards because the tests check the value the move itself left.
        const UINT32 mask = CPU_ADRSMASK;
        CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
        memp_reads(address, dat, leng);
        CPU_ADRSMASK = mask;
    }
    static void extwrites(UINT32 address, const void *dat, UINT leng)
    {
        const UINT32 mask = CPU_ADRSMASK;
        CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
        memp_writes(address, dat, leng);
        CPU_ADRSMASK = mask;
    }

    static BOOL carry(void) { return (pushedflags() & C_FLAG) ? TRUE : FALSE; }
};

// Moves from conventional memory at 20000h into extended memory at 100000h.
TEST_F(Int1f, BlockMoveStopsAtTheLimits)
{
    struct CASE {
        const char *name;
        UINT16 cx, slimit, dlimit, si, di;
        UINT moved;
        BOOL carry;
    };
    // CX=0 stands for 64 KB. A move stops at the first limit it meets and then returns carry: with
    // a destination limit of 017Fh, 0180h of the 0300h bytes arrive. A length of 0200h under limit
    // 01FFh just fits, so carry stays clear.
    const CASE cases[] = {
        {"whole 64 KB", 0x0000, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x10000, FALSE},
        {"source limit 00FFh", 0x0000, 0x00FF, 0xFFFF, 0x0000, 0x0000, 0x100, TRUE},
        {"odd length", 0x0123, 0xFFFF, 0xFFFF, 0x0010, 0x0020, 0x123, FALSE},
        {"ends exactly at the limit", 0x0200, 0x01FF, 0x01FF, 0x0000, 0x0000, 0x200, FALSE},
        {"destination limit", 0x0300, 0xFFFF, 0x017F, 0x0000, 0x0000, 0x180, TRUE},
        {"SI above the limit", 0x0010, 0x000F, 0xFFFF, 0x0010, 0x0000, 0, TRUE},
        {"DI above the limit", 0x0010, 0xFFFF, 0x000F, 0x0000, 0x0010, 0, TRUE},
        {"offsets wrap", 0x0200, 0xFFFF, 0xFFFF, 0xFF00, 0xFF80, 0x200, FALSE},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        for (UINT i = 0; i < 0x10000; i++) {
            // The term i >> 8 shifts the pattern from page to page, so data copied from the wrong
            // 256-byte page does not match.
            mem[0x20000 + i] = (UINT8)((i * 7 + (i >> 8)) % 255 + 1);  // never 0
        }
        std::vector<UINT8> zero(0x10000, 0);
        extwrites(0x100000, zero.data(), (UINT)zero.size());
        descriptors(0x20000, c.slimit, 0x100000, c.dlimit);

        // Carry goes in opposite to the expected result, so a move that never touches it fails.
        ASSERT_EQ(call(0x90, c.cx, c.si, c.di, !c.carry), 1u);
        EXPECT_EQ(carry(), c.carry);
        EXPECT_EQ(CPU_ADRSMASK, 0x000FFFFFu);

        std::vector<UINT8> dst(0x10000);
        extreads(0x100000, dst.data(), (UINT)dst.size());
        UINT moved = 0;
        // Counts from DI with 16-bit wrap. Untouched destination bytes are 0 and source bytes are
        // not, so the count stops at the first byte that was not copied.
        while (moved < 0x10000 && dst[(c.di + moved) & 0xFFFF] == mem[0x20000 + ((c.si + moved) & 0xFFFF)]) {
            moved++;
        }
        EXPECT_EQ(moved, c.moved);
        UINT beyond = 0;
        // The rest of the 64 KB must still be zero, which catches a copy that runs past the limit
        // or writes elsewhere in the segment.
        for (UINT i = moved; i < 0x10000; i++) {
            beyond += dst[(c.di + i) & 0xFFFF] != 0;
        }
        EXPECT_EQ(beyond, 0u);
    }
}

TEST_F(Int1f, BlockMoveBeyondTheMemoryThatExists)
{
    // bases at the top of the 24-bit range: the move must neither crash nor
    // touch conventional memory (below 1000h lies the caller's stack)
    std::memset(mem + 0x20000, 0x5A, 0x100);
    struct CASE {
        UINT32 sbase, dbase;
        UINT16 di;
    };
    // Both moves run off the top of the 24-bit range: FFFFF0h reaches 1000000h after 16 bytes. The
    // second has its source in conventional memory, which must stay as it was as well.
    for (const CASE &c : {CASE{0xFFFF00, 0xFFFF00, 0x0080}, CASE{0x20000, 0xFFFFF0, 0x0000}}) {
        SCOPED_TRACE(c.dbase);
        descriptors(c.sbase, 0xFFFF, c.dbase, 0xFFFF);
        // The snapshot is taken for each case after the descriptors are written, since the table
        // at 5000h lies inside the compared range.
        const std::vector<UINT8> low(mem + 0x1000, mem + 0xA0000);
        ASSERT_EQ(call(0x90, 0x0000, 0x0000, c.di), 1u);
        EXPECT_FALSE(carry());
        EXPECT_EQ(std::memcmp(low.data(), mem + 0x1000, low.size()), 0);
    }
}

TEST_F(Int1f, CarryByFunction)
{
    enum { KEEP, SET, CLEAR };
    struct CASE {
        UINT8 ah;
        int result;
    };
    // bit 7 clear: no service; bit 4 set: carry unchanged; else cleared
    const CASE cases[] = {{0x00, KEEP}, {0x7F, KEEP}, {0x80, CLEAR}, {0x95, KEEP},
                          {0xB0, KEEP}, {0xA1, CLEAR}, {0xCC, SET}};
    for (const CASE &c : cases) {
        // KEEP can be proved only by running both carry values: one alone would look the same as
        // SET or CLEAR. CCh is expected to set carry although its bit 7 is set and bit 4 clear,
        // like the cleared cases.
        for (BOOL in : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << "AH=" << (UINT)c.ah << " carry in " << in);
            ASSERT_EQ(call(c.ah, 0, 0, 0, in), 1u);
            const BOOL want = (c.result == KEEP) ? in : (c.result == SET);
            EXPECT_EQ(carry(), want);
        }
    }
}

}  // namespace
