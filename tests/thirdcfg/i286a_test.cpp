// Start, reset, extended memory, EMS windows and the flag table of the
// native 80286 core.
#include "check.h"
#include "thirdcfg/i286a.h"

namespace {

// R and M are aliases into the one global core, so whatever a test leaves there is seen by the
// next. Each test that needs a known start calls i286a_initialize first.
I286AREGS &R = i286acore.s;
UINT8 *const M = i286acore.m;

// Fills the record with a pattern that a later call must either clear or keep. The memset stops at
// ext, so the pointer to the extended block survives; the fields set by hand get distinct values,
// which would show a mix-up between them.
void fillregs(void)
{
    std::memset(&R, 0xa5, offsetof(I286AREGS, ext));
    R.input = 0x12345678;
    R.tramwait = 1;
    R.vramwait = 2;
    R.grcgwait = 3;
    R.resv135 = 4;
}

} // namespace

TEST(Glue, InitializeClearsRecordAndMemory)
{
    // Starting from 0x5a everywhere proves that the zeros below come from the call. ext is a
    // garbage pointer at this point, so it has to be overwritten, not freed.
    std::memset(&i286acore, 0x5a, sizeof(i286acore));
    i286a_initialize();
    CHECK_EQ(R.cs, 0);
    CHECK_EQ(R.input, 0u);
    CHECK(R.ext == nullptr);
    CHECK_EQ(M[0], 0);
    CHECK_EQ(M[I286A_MEMSIZE - 1], 0);
}

TEST(Glue, ResetKeepsMemorySetupAndWaits)
{
    i286a_initialize();
    i286a_setextsize(0x100000);
    UINT8 *ext = R.ext;
    fillregs();
    M[0x1234] = 0x77;
    i286a_reset();
    CHECK_EQ(R.cs, 0xf000);
    // The base is cs shifted left by 4; with ip it gives 0xffff0, 16 bytes below 1 MB.
    CHECK_EQ(R.cs_base, 0xf0000u);
    CHECK_EQ(R.ip, 0xfff0);
    CHECK_EQ(R.adrsmask, 0xfffffu);
    CHECK_EQ(R.flag, 0);
    CHECK_EQ(R.r.w[0], 0);
    CHECK_EQ(R.ds, 0);
    CHECK_EQ(R.itfbank, 0);
    CHECK_EQ(R.remainclock, 0);
    CHECK_EQ(R.baseclock, 0u);
    CHECK_EQ(R.resv100, 0u);
    CHECK(R.ext == ext);
    CHECK_EQ(R.extmemsize, 0x100000u);
    // The default windows lie 0x4000 apart from 0xc0000, so window 3 is at 0xcc000.
    CHECK(R.ems[0] == M + 0xc0000);
    CHECK(R.ems[3] == M + 0xcc000);
    CHECK_EQ(R.input, 0x12345678u);
    CHECK_EQ(R.tramwait, 1);
    CHECK_EQ(R.vramwait, 2);
    CHECK_EQ(R.grcgwait, 3);
    CHECK_EQ(M[0x1234], 0x77);
    i286a_deinitialize();
}

TEST(Glue, ShutKeepsClocksAndItfBank)
{
    i286a_initialize();
    fillregs();
    i286a_shut();
    CHECK_EQ(R.cs, 0xf000);
    CHECK_EQ(R.ip, 0xfff0);
    CHECK_EQ(R.adrsmask, 0xfffffu);
    CHECK_EQ(R.r.w[3], 0);
    CHECK_EQ(R.trc[5], 0);
    // From here on the fill pattern must survive, which is what separates a shut from a reset.
    CHECK_EQ(R.resv88, 0xa5);
    CHECK_EQ(R.itfbank, 0xa5);
    CHECK_EQ(R.ram_d0, 0xa5a5);
    CHECK_EQ(R.remainclock, static_cast<SINT32>(0xa5a5a5a5));
    CHECK_EQ(R.baseclock, 0xa5a5a5a5u);
    CHECK_EQ(R.resv100, 0xa5a5a5a5u);
    i286a_reset();
    CHECK_EQ(R.itfbank, 0);
    CHECK_EQ(R.remainclock, 0);
    CHECK_EQ(R.baseclock, 0u);
}

TEST(Glue, ExtendedMemorySize)
{
    i286a_initialize();
    i286a_setextsize(0x200000);
    CHECK(R.ext != nullptr);
    CHECK_EQ(R.extmemsize, 0x200000u);
    UINT8 *ext = R.ext;
    ext[0x1fffff] = 0x42;
    // the same size keeps the block and its contents, and still resets EMS
    i286a_setemm(2, 0x150000);
    i286a_setextsize(0x200000);
    CHECK(R.ext == ext);
    CHECK_EQ(R.ext[0x1fffff], 0x42);
    CHECK(R.ems[2] == M + 0xc8000);
    i286a_setextsize(0);
    CHECK(R.ext == nullptr);
    CHECK_EQ(R.extmemsize, 0u);
    // a block that cannot be had leaves no extended memory
    i286a_setextsize(0xfffffff0u);
    CHECK(R.ext == nullptr);
    CHECK_EQ(R.extmemsize, 0u);
    i286a_setextsize(0x1000);
    i286a_deinitialize();
    CHECK(R.ext == nullptr);
    CHECK_EQ(R.extmemsize, 0u);
}

TEST(Glue, EmsWindows)
{
    i286a_initialize();
    i286a_setextsize(0x100000);
    struct Row {
        UINT frame;
        UINT32 address;
        // The bias of -1 keeps block offset 0 apart from memory offset 0: -1 - 0x10000 is negative
        // and decodes to R.ext + 0x10000.
        long offset;    // from the memory, or -1 - from the block
    };
    const Row rows[] = {
        {5, 0xd0000, 0xd0000},              // frame 5 is window 1
        {0, 0x10c000, 0x10c000},            // below 110000h: the memory array
        {3, 0x110000, -1 - 0x10000},        // extended memory
        {1, 0x1fc000, -1 - 0xfc000},        // ends exactly at the block's end
        {2, 0x1fc001, 0xc8000},             // one byte beyond: default window
        {0, 0x300000, 0xc0000},
    };
    for (const Row &r : rows) {
        i286a_setemm(r.frame, r.address);
        const UINT8 *want = (r.offset >= 0) ? M + r.offset : R.ext + (-1 - r.offset);
        CHECK_EQ_MSG(R.ems[r.frame & 3] == want, true, "");
    }
    i286a_deinitialize();
    // without extended memory, pages above 110000h fall back
    i286a_setemm(1, 0x110000);
    CHECK(R.ems[1] == M + 0xc4000);
}

TEST(Glue, FlagTable)
{
    // The low 8 bits of the index are a result and bit 8 is its carry. 0x180 gives sign 0x80 and
    // carry 0x01, but no parity 0x04 because a single bit is set; 0x100 gives zero 0x40, parity
    // and carry, 0x45.
    const struct {
        UINT index;
        UINT8 flags;
    } rows[] = {
        {0x000, 0x44}, {0x001, 0x00}, {0x003, 0x04}, {0x080, 0x80}, {0x0ff, 0x84},
        {0x07f, 0x00}, {0x100, 0x45}, {0x103, 0x05}, {0x180, 0x81}, {0x1ff, 0x85},
    };
    for (const auto &r : rows) {
        CHECK_EQ(iflags[r.index], r.flags);
    }
}

CHECK_MAIN
