// The 80286 core: state record, entry points, run loop and interrupts.
#include "i286c.h"

#include <cstdlib>

#include "io/dmac.h"
#include "io/pic.h"
#include "mem/extblock.h"

// Holds the processor state and drives it: i286c executes opcodes through i286op until their
// handlers have used up CPU_REMAINCLOCK. Interrupts go through i286c_intnum, which stacks the
// return state and loads the vector. The flag tables are computed at compile time for the
// arithmetic helpers. Extended memory is attached in one place, and the EMS page pointers are
// reset when it is resized or swapped, since they may point into the old block.
I286CORE i286core;

namespace {

// Bit 8 of r is the carry or borrow out of a byte operation. For FFh + 1, r = 100h gives Z, P and
// C: the low byte is zero and has an even count of ones. A_FLAG and overflow depend on the
// operands, so the callers add them.
constexpr UINT8 flagof9(UINT r)
{
    UINT8 f = 0;
    if (r & 0x80) {
        f |= S_FLAG;
    }
    if (!(r & 0xff)) {
        f |= Z_FLAG;
    }
    UINT ones = 0;
    for (UINT bit = 0; bit < 8; bit++) {
        ones += (r >> bit) & 1;
    }
    if (!(ones & 1)) {
        f |= P_FLAG;
    }
    if (r & 0x100) {
        f |= C_FLAG;
    }
    return f;
}

constexpr std::array<UINT8, 512> makeflags(void)
{
    std::array<UINT8, 512> t{};
    for (UINT i = 0; i < 512; i++) {
        t[i] = flagof9(i);
    }
    return t;
}

// Built from the byte table row by row, so that it stays within every
// compiler's constant-evaluation budget.
constexpr std::array<UINT8, 65536> makeflagsw(void)
{
    const std::array<UINT8, 512> b = makeflags();
    std::array<UINT8, 65536> t{};
    for (UINT hi = 0; hi < 256; hi++) {
        const UINT8 s = static_cast<UINT8>(hi & S_FLAG);
        for (UINT lo = 0; lo < 256; lo++) {
            // Parity covers just the low byte and sign comes from the high one. The byte table's
            // Z_FLAG is dropped because 0100h has a zero low byte but isn't zero.
            t[(hi << 8) | lo] = static_cast<UINT8>((b[lo] & P_FLAG) | s);
        }
    }
    t[0] |= Z_FLAG;
    return t;
}

// Power-on and shutdown entry: F000:FFF0 with A20 masked.
void initentry(void)
{
    CPU_CS = 0xf000;
    CPU_CS_BASE = 0xf0000;
    CPU_IP = 0xfff0;
    CPU_ADRSMASK = CPU_ADRSMASK_A20OFF;
}

void setdefaultems(void)
{
    for (UINT i = 0; i < 4; i++) {
        // The default pages are the four 16 KB steps C0000h, C4000h, C8000h and CC000h.
        CPU_EMS[i] = mem + 0xc0000 + i * 0x4000;
    }
}

void exec1(void)
{
    i286op[i286_fetch8()]();
}

} // namespace

constexpr std::array<UINT8, 512> iflags = makeflags();
constexpr std::array<UINT8, 65536> szpflag_w = makeflagsw();

void i286c_initialize(void)
{
    // The type is tested before the assignment below replaces the whole record.
    if (CPU_TYPE & 1) {
        v30cinit();
    }
    i286core = I286CORE();
}

namespace {

// Points the processor at block: size bytes and 16 spare, or none when null.
void attachext(UINT8 *block, UINT32 size)
{
    // A null block also records size 0, so asking i286c_setextsize again for the same non-zero
    // size makes a new attempt.
    if (block == nullptr || size == 0) {
        CPU_EXTMEM = nullptr;
        CPU_EXTMEMSIZE = 0;
        CPU_EXTBASE = nullptr;
        CPU_EXTLIMIT16 = 0;
        return;
    }
    CPU_EXTMEM = block;
    CPU_EXTMEMSIZE = size;
    // The pointer is biased by 1 MB so that a physical address indexes it directly: 100000h lands
    // on block[0]. The limit for 200000h bytes is 300000h, and it is capped at F00000h.
    CPU_EXTBASE = block - 0x100000;
    CPU_EXTLIMIT16 = (size < 0xe00000) ? size + 0x100000 : 0xf00000;
}

}  // namespace

void i286c_deinitialize(void)
{
    extblock_free(CPU_EXTMEM, CPU_EXTMEMSIZE);
    attachext(nullptr, 0);
}

void i286c_reset(void)
{
    const UINT8 type = CPU_TYPE;
    i286core.s = I286STAT();
    CPU_TYPE = type;
    initentry();
}

void i286c_shut(void)
{
    I286STAT &s = i286core.s;
    // Clears just the fields placed before cpu_type, so the field order of I286STAT decides what
    // survives a shutdown.
    std::memset(&s, 0, offsetof(I286STAT, cpu_type));
    initentry();
}

void i286c_validate(void)
{
    if (CPU_ADRSMASK != CPU_ADRSMASK_A20ON) {
        CPU_ADRSMASK = CPU_ADRSMASK_A20OFF;
    }
    CPU_TYPE &= 1;
}

void i286c_setextsize(UINT32 size)
{
    // An unchanged size keeps the block and its contents, but the EMS pages return to their
    // defaults either way.
    if (CPU_EXTMEMSIZE != size) {
        extblock_free(CPU_EXTMEM, CPU_EXTMEMSIZE);
        attachext(extblock_alloc(size), size);
    }
    setdefaultems();
}

// Ownership changes hands: the caller's block is attached, and the old block and size come back
// through the same references.
void i286c_swapext(UINT8 *&block, UINT32 &size)
{
    UINT8 *const old = CPU_EXTMEM;
    const UINT32 oldsize = CPU_EXTMEMSIZE;
    attachext(block, size);
    block = old;
    size = oldsize;
    setdefaultems();
}

void i286c_setemm(UINT frame, UINT32 addr)
{
    frame &= 3;
    if (addr < 0x110000) {
        CPU_EMS[frame] = mem + addr;
    } else if (addr - 0xfc000 <= CPU_EXTMEMSIZE) {
        CPU_EMS[frame] = CPU_EXTMEM + (addr - 0x100000);
    } else {
        CPU_EMS[frame] = mem + 0xc0000 + frame * 0x4000;
    }
}

bool i286c_intdeliverable(void)
{
    if (CPU_TRAP) {
        return true;
    }
    if (!(CPU_FLAG & I_FLAG)) {
        return false;
    }
    return ((pic.pi[0].irr & ~pic.pi[0].imr) | (pic.pi[1].irr & ~pic.pi[1].imr)) != 0;
}

// ip is the return address to stack, so a fault can pass the start of its instruction instead of
// the current IP.
void i286c_intnum(UINT vect, UINT16 ip)
{
    i286_push(i286_getflags());
    i286_push(CPU_CS);
    i286_push(ip);
    CPU_TRAP = 0;
    CPU_FLAG &= ~(T_FLAG | I_FLAG);
    // Each vector takes four bytes, offset first: vector 21h reads IP at 84h and CS at 86h.
    const UINT32 vadrs = (vect & 0xff) * 4;
    CPU_IP = ld16(mem + vadrs);
    CPU_CS = ld16(mem + vadrs + 2);
    CPU_CS_BASE = static_cast<UINT32>(CPU_CS) << 4;
    CPU_REMAINCLOCK -= 20;
}

void i286c_interrupt(UINT8 vect)
{
    // Leave a HLT that is waiting; one not yet executed stays to run.
    if (i286core.s.hlt) {
        i286core.s.hlt = 0;
        // F4h is HLT. Stepping past it makes the handler return to the following instruction
        // instead of halting again.
        if (i286_rd8(CPU_CS_BASE + CPU_IP) == 0xf4) {
            CPU_IP++;
        }
    }
    i286c_intnum(vect, CPU_IP);
}

// The loop is chosen once per call, so a trap or DMA that starts inside the plain loop takes
// effect at the next slice. At least one instruction runs even with no clocks left.
void i286c(void)
{
    if (CPU_TRAP) {
        do {
            exec1();
            // Tested after the instruction, which may itself have changed the trap state.
            // Delivering INT 1 clears CPU_TRAP, so the handler isn't traced.
            if (CPU_TRAP) {
                i286c_interrupt(1);
            }
            dmax86();
        } while (CPU_REMAINCLOCK > 0);
    } else if (dmac.working) {
        do {
            exec1();
            dmax86();
        } while (CPU_REMAINCLOCK > 0);
    } else {
        do {
            exec1();
        } while (CPU_REMAINCLOCK > 0);
    }
}

void i286c_step(void)
{
    // Handlers keep overflow in CPU_OV, so it is taken out of CPU_FLAG for the instruction and
    // folded back afterwards, leaving the caller a complete flag word.
    CPU_OV = CPU_FLAG & O_FLAG;
    CPU_FLAG &= ~O_FLAG;
    exec1();
    CPU_FLAG = static_cast<UINT16>((CPU_FLAG & ~O_FLAG) | (CPU_OV ? O_FLAG : 0));
    dmax86();
}
