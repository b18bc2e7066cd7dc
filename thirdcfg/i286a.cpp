// Native 80286 core: the state record, its start, reset and memory set-up,
// and the flag table.
#include "thirdcfg/i286a.h"

#include <array>
#include <cstdlib>
#include <cstring>

// The assembler modules address every field by its distance from the memory.
static_assert(sizeof(void *) == 4, "the register block is laid out for 32-bit pointers");
// Adding CPU_SIZE turns an offset from the memory into one from the start of the block: CPU_ES
// gives -120 + 136 = 16, just past the 16 bytes of r.
#define I286A_AT(field, value) static_assert(offsetof(I286AREGS, field) == (value) + CPU_SIZE, #field)
I286A_AT(r.w[0], CPU_AX);
I286A_AT(r.w[1], CPU_CX);
I286A_AT(r.w[2], CPU_DX);
I286A_AT(r.w[3], CPU_BX);
I286A_AT(r.w[4], CPU_SP);
I286A_AT(r.w[5], CPU_BP);
I286A_AT(r.w[6], CPU_SI);
I286A_AT(r.w[7], CPU_DI);
I286A_AT(r.b[0], CPU_AL);
I286A_AT(r.b[1], CPU_AH);
I286A_AT(r.b[2], CPU_CL);
I286A_AT(r.b[3], CPU_CH);
I286A_AT(r.b[4], CPU_DL);
I286A_AT(r.b[5], CPU_DH);
I286A_AT(r.b[6], CPU_BL);
I286A_AT(r.b[7], CPU_BH);
I286A_AT(es, CPU_ES);
I286A_AT(cs, CPU_CS);
I286A_AT(ss, CPU_SS);
I286A_AT(ds, CPU_DS);
I286A_AT(flag, CPU_FLAG);
I286A_AT(ip, CPU_IP);
I286A_AT(es_base, CPU_ES_BASE);
I286A_AT(cs_base, CPU_CS_BASE);
I286A_AT(ss_base, CPU_SS_BASE);
I286A_AT(ds_base, CPU_DS_BASE);
I286A_AT(ss_fix, CPU_SS_FIX);
I286A_AT(ds_fix, CPU_DS_FIX);
I286A_AT(adrsmask, CPU_ADRSMASK);
I286A_AT(prefix, CPU_PREFIX);
I286A_AT(gdtr, CPU_GDTR);
I286A_AT(msw, CPU_MSW);
I286A_AT(idtr, CPU_IDTR);
I286A_AT(ldtr, CPU_LDTR);
I286A_AT(ldtrc, CPU_LDTRC);
I286A_AT(tr, CPU_TR);
I286A_AT(trc, CPU_TRC);
I286A_AT(resv88, -48);
I286A_AT(itfbank, CPU_ITFBANK);
I286A_AT(ram_d0, -46);
I286A_AT(remainclock, CPU_REMAINCLOCK);
I286A_AT(baseclock, CPU_BASECLOCK);
I286A_AT(resv100, -36);
I286A_AT(ext, CPU_EXT);
I286A_AT(extmemsize, CPU_EXTMEMSIZE);
I286A_AT(ems, CPU_EMS);
I286A_AT(input, CPU_INPUT);
I286A_AT(tramwait, MEMWAIT_TRAM);
I286A_AT(vramwait, MEMWAIT_VRAM);
I286A_AT(grcgwait, MEMWAIT_GRCG);
I286A_AT(resv135, -1);
#undef I286A_AT
static_assert(sizeof(I286AREGS) == CPU_SIZE);
static_assert(offsetof(I286ACORE, m) == CPU_SIZE, "the memory starts where the register block ends");

I286ACORE i286acore;

namespace {

// Index bits 0-7 are the result and bit 8 is its carry. Parity is set for an even count of ones,
// so 100h gives Z, P and C (45h), while 80h gives S alone.
constexpr std::array<UINT8, 512> makeflags(void)
{
    std::array<UINT8, 512> t{};
    for (UINT i = 0; i < 512; i++) {
        const UINT n = i & 0xff;
        UINT bits = 0;
        for (UINT b = 0; b < 8; b++) {
            bits += (n >> b) & 1;
        }
        UINT8 f = 0;
        if (n & 0x80) {
            f |= S_FLAG;
        }
        if (n == 0) {
            f |= Z_FLAG;
        }
        if (!(bits & 1)) {
            f |= P_FLAG;
        }
        if (i & 0x100) {
            f |= C_FLAG;
        }
        t[i] = f;
    }
    return t;
}

void setdefaultems(void)
{
    for (UINT i = 0; i < 4; i++) {
        i286acore.s.ems[i] = i286acore.m + 0xc0000 + i * 0x4000;
    }
}

// Clears the block up to (not including) the given offset, then points the
// processor at F000:FFF0.
void resetregs(size_t upto)
{
    std::memset(&i286acore.s, 0, upto);
    i286acore.s.cs = 0xf000;
    // The base is stored apart from cs and must agree with it: F000h * 16 = F0000h, so execution
    // starts at FFFF0h.
    i286acore.s.cs_base = 0xf0000;
    i286acore.s.ip = 0xfff0;
    // The clear above left the mask 0, which would fold every masked address to 0; FFFFFh keeps 20
    // bits.
    i286acore.s.adrsmask = 0xfffff;
}

} // namespace

const std::array<UINT8, 512> iflags = makeflags();

// Zeroes ext without freeing it, so this belongs before the first i286a_setextsize or after
// i286a_deinitialize. The EMS pointers then stay null until i286a_setextsize or i286a_setemm fills
// them.
void i286a_initialize(void)
{
    std::memset(&i286acore, 0, sizeof(i286acore));
}

void i286a_deinitialize(void)
{
    std::free(i286acore.s.ext);
    i286acore.s.ext = nullptr;
    i286acore.s.extmemsize = 0;
}

// Stops short of ext, so the extended memory, its size, the EMS windows, input and the wait values
// survive.
void i286a_reset(void)
{
    resetregs(offsetof(I286AREGS, ext));
}

// Clears less than i286a_reset: itfbank, ram_d0 and the two clock fields keep their values too.
void i286a_shut(void)
{
    resetregs(offsetof(I286AREGS, resv88));
}

void i286a_setextsize(UINT32 size)
{
    if (i286acore.s.extmemsize != size) {
        std::free(i286acore.s.ext);
        i286acore.s.ext = nullptr;
        i286acore.s.extmemsize = 0;
        // The limit keeps size + 16 from wrapping round to a tiny request. If the allocation
        // fails, extmemsize stays 0.
        if (size != 0 && size <= UINT32_MAX - 16) {
            i286acore.s.ext = static_cast<UINT8 *>(std::malloc(size + 16));
            if (i286acore.s.ext) {
                i286acore.s.extmemsize = size;
            }
        }
    }
    // Done even for an unchanged size; after a change the old windows could still point into the
    // freed block.
    setdefaultems();
}

void i286a_setemm(UINT frame, UINT32 addr)
{
    frame &= 3;
    UINT8 *p;
    if (addr < USE_HIMEM) {
        p = i286acore.m + addr;
    } else if (i286acore.s.ext && addr - 0xfc000 <= i286acore.s.extmemsize) {
        // The test compares the end of the 16 KB window, addr - 100000h + 4000h, with the size, so
        // the whole window must fit. With 100000h bytes the last accepted addr is 1FC000h, giving
        // ext + FC000h.
        p = i286acore.s.ext + (addr - 0x100000);
    } else {
        p = i286acore.m + 0xc0000 + frame * 0x4000;
    }
    i286acore.s.ems[frame] = p;
}
