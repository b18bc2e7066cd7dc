// Two-byte opcodes 0Fh: descriptor tables, machine status word, LOADALL.
#include "i286c_ops.h"

namespace {

// Return IP of the faults here: the 0Fh byte (the ModR/M byte is fetched).
inline void cts_fault(void)
{
    // Three bytes have been fetched: with 0Fh at 0100h, IP is 0103h here. This holds only until
    // calc_ea_dst fetches a displacement, so callers must fault before that.
    i286c_intnum(6, static_cast<UINT16>(CPU_IP - 3));
}

// Cache of the descriptor a selector names: limit and base.
void loaddesc(UINT16 sel, I286DTR *cache)
{
    // Bit 2 of the selector picks the local table, and the low three bits are masked off to give
    // the byte offset. Selector 001Ch therefore reads the local descriptor at offset 18h.
    const I286DTR &table = (sel & 4) ? CPU_LDTRC : CPU_GDTR;
    const UINT32 desc = table.base + (static_cast<UINT32>(table.base24) << 16) + (sel & 0xfff8);
    cache->limit = memp_read16(desc);
    cache->base = memp_read16(desc + 2);
    cache->base24 = memp_read8(desc + 4);
}

void _sldt(UINT op)
{
    i286_dst_ea<UINT16>(op, 2, 3, CPU_LDTR);
}

void _str(UINT op)
{
    i286_dst_ea<UINT16>(op, 3, 6, CPU_TR);
}

void _lldt(UINT op)
{
    const UINT16 sel = i286_src_ea<UINT16>(op, 17, 19);
    CPU_LDTR = sel;
    // The descriptor is copied into the cache now, so later changes to the table in memory don't
    // show until the next load.
    loaddesc(sel, &CPU_LDTRC);
}

void _ltr(UINT op)
{
    const UINT16 sel = i286_src_ea<UINT16>(op, 17, 19);
    CPU_TR = sel;
    loaddesc(sel, &CPU_TRC);
}

void _verr(UINT op)
{
    i286_src_ea<UINT16>(op, 14, 16);
}

void _verw(UINT op)
{
    i286_src_ea<UINT16>(op, 14, 16);
}

void storedtr(UINT op, UINT clk, const I286DTR &dtr)
{
    I286_CLOCK(clk);
    // The register form has no address to store to, so it raises INT 6, with the clocks already
    // charged.
    if (op >= 0xc0) {
        cts_fault();
        return;
    }
    const UINT32 madr = calc_ea_dst(op);
    memp_write16(madr, dtr.limit);
    memp_write16(madr + 2, dtr.base);
    // The sixth byte is stored as FFh: a base24 of 12h writes FF12h, which is 12h then FFh in
    // memory.
    memp_write16(madr + 4, static_cast<UINT16>(0xff00 + dtr.base24));
}

void loaddtr(UINT op, UINT clk, I286DTR *dtr)
{
    I286_CLOCK(clk);
    if (op >= 0xc0) {
        cts_fault();
        return;
    }
    const UINT32 madr = calc_ea_dst(op);
    dtr->limit = memp_read16(madr);
    dtr->base = memp_read16(madr + 2);
    // Five bytes of the operand are used, and the reserved field of dtr is left as it was.
    dtr->base24 = memp_read8(madr + 4);
}

void __sgdt(UINT op)
{
    storedtr(op, 11, CPU_GDTR);
}

void _sidt(UINT op)
{
    storedtr(op, 12, CPU_IDTR);
}

void __lgdt(UINT op)
{
    loaddtr(op, 11, &CPU_GDTR);
}

void _lidt(UINT op)
{
    loaddtr(op, 12, &CPU_IDTR);
}

void _smsw(UINT op)
{
    i286_dst_ea<UINT16>(op, 2, 3, CPU_MSW);
}

void _lmsw(UINT op)
{
    const UINT16 msw = i286_src_ea<UINT16>(op, 3, 6);
    // The old bit 0 is kept, so LMSW can enter protected mode but not leave it: MSW 1 with operand
    // 0 stays 1.
    CPU_MSW = static_cast<UINT16>(msw | (CPU_MSW & 1));
}

// Indexed by the middle three bits of the ModR/M byte, so both tables need eight entries. In
// cts1_table, E0h gives index 4, _smsw.
const I286OPEA cts0_table[8] = {_sldt, _str, _lldt, _ltr, _verr, _verw, _verr, _verw};
const I286OPEA cts1_table[8] = {__sgdt, _sidt, __lgdt, _lidt, _smsw, _smsw, _lmsw, _lmsw};

// The block lies far below I286_DIRECT, so these helpers read mem without going through the bus.
inline UINT16 blk16(UINT32 adrs)
{
    return ld16(mem + adrs);
}

inline UINT32 blk24(UINT32 adrs)
{
    // Low byte first: 56h, 34h, 12h gives 123456h.
    return mem[adrs] | (mem[adrs + 1] << 8) | (static_cast<UINT32>(mem[adrs + 2]) << 16);
}

inline void blkdtr(UINT32 adrs, I286DTR *dtr)
{
    // The block holds base first and limit last, the reverse of the descriptor order that loaddesc
    // reads.
    dtr->base = blk16(adrs);
    dtr->base24 = mem[adrs + 2];
    dtr->reserved = mem[adrs + 3];
    dtr->limit = blk16(adrs + 4);
}

// State load from the block at physical 800h.
void loadall(void)
{
    I286_CLOCK(195);
    // Assigned outright, so unlike LMSW this can also clear bit 0.
    CPU_MSW = blk16(0x804);
    CPU_TR = blk16(0x816);
    const UINT16 flags = blk16(0x818);
    CPU_FLAG = flags & 0x07ff;
    CPU_OV = flags & O_FLAG;
    CPU_TRAP = ((flags & (T_FLAG | I_FLAG)) == (T_FLAG | I_FLAG)) ? 1 : 0;
    CPU_IP = blk16(0x81a);
    CPU_LDTR = blk16(0x81c);
    CPU_DS = blk16(0x81e);
    CPU_SS = blk16(0x820);
    CPU_CS = blk16(0x822);
    CPU_ES = blk16(0x824);
    CPU_DI = blk16(0x826);
    CPU_SI = blk16(0x828);
    CPU_BP = blk16(0x82a);
    CPU_SP = blk16(0x82c);
    CPU_BX = blk16(0x82e);
    CPU_DX = blk16(0x830);
    CPU_CX = blk16(0x832);
    CPU_AX = blk16(0x834);
    // Bases come from the block and not from the selectors, so a segment can lie at a base
    // unrelated to its selector. Entries are six bytes apart, and three of those are used.
    CPU_ES_BASE = blk24(0x836);
    CPU_CS_BASE = blk24(0x83c);
    CPU_SS_BASE = blk24(0x842);
    // The prefix bases must follow at once, or the next instruction without a prefix would still
    // address the old segments.
    CPU_SS_FIX = CPU_SS_BASE;
    CPU_DS_BASE = blk24(0x848);
    CPU_DS_FIX = CPU_DS_BASE;
    blkdtr(0x84e, &CPU_GDTR);
    blkdtr(0x854, &CPU_LDTRC);
    blkdtr(0x85a, &CPU_IDTR);
    blkdtr(0x860, &CPU_TRC);
    // Ending the slice makes i286c choose its loop again with the trap state just loaded.
    i286_breakslice();
}

} // namespace

void i286c_cts(void)
{
    // The 0Fh byte is already fetched, so this is its own address, saved before further fetches
    // move IP.
    const UINT16 opip = static_cast<UINT16>(CPU_IP - 1);
    const UINT op2 = i286_fetch8();
    switch (op2) {
    case 0x00:
        // Group 00h needs protected mode. The check comes before the ModR/M fetch, so the fault
        // uses opip and not cts_fault, which counts three bytes.
        if (!(CPU_MSW & 1)) {
            i286c_intnum(6, opip);
            return;
        }
        {
            const UINT op = i286_fetch8();
            cts0_table[(op >> 3) & 7](op);
        }
        return;
    case 0x01: {
        const UINT op = i286_fetch8();
        cts1_table[(op >> 3) & 7](op);
        return;
    }
    case 0x05:
        loadall();
        return;
    default:
        i286c_intnum(6, opip);
        return;
    }
}
