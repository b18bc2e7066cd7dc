// String instructions, single and under a repeat prefix.
#include "i286c_ops.h"

#include "io/iocore.h"

namespace {

inline UINT16 step8(void)
{
    return (CPU_FLAG & D_FLAG) ? 0xffff : 1;
}

inline UINT16 step16(void)
{
    return (CPU_FLAG & D_FLAG) ? 0xfffe : 2;
}

// Back to the first prefix byte: the run loop ends the slice and the whole
// instruction runs again later.
inline void represtart(void)
{
    CPU_IP -= CPU_PREFIX + 1;
}

} // namespace

// ---- single operations --------------------------------------------------------

void _movsb(void)
{
    I286_CLOCK(5);
    i286_wr8(CPU_ES_BASE + CPU_DI, i286_rd8(CPU_DS_FIX + CPU_SI));
    const UINT16 d = step8();
    CPU_SI += d;
    CPU_DI += d;
}

void _movsw(void)
{
    I286_CLOCK(5);
    i286_wr16(CPU_ES_BASE + CPU_DI, i286_rd16(CPU_DS_FIX + CPU_SI));
    const UINT16 d = step16();
    CPU_SI += d;
    CPU_DI += d;
}

void _cmpsb(void)
{
    I286_CLOCK(8);
    const UINT src = i286_rd8(CPU_DS_FIX + CPU_SI);
    const UINT dst = i286_rd8(CPU_ES_BASE + CPU_DI);
    alu_sub8(src, dst);
    const UINT16 d = step8();
    CPU_SI += d;
    CPU_DI += d;
}

void _cmpsw(void)
{
    I286_CLOCK(8);
    const UINT src = i286_rd16(CPU_DS_FIX + CPU_SI);
    const UINT dst = i286_rd16(CPU_ES_BASE + CPU_DI);
    alu_sub16(src, dst);
    const UINT16 d = step16();
    CPU_SI += d;
    CPU_DI += d;
}

void _stosb(void)
{
    I286_CLOCK(3);
    i286_wr8(CPU_ES_BASE + CPU_DI, CPU_AL);
    CPU_DI += step8();
}

void _stosw(void)
{
    I286_CLOCK(3);
    i286_wr16(CPU_ES_BASE + CPU_DI, CPU_AX);
    CPU_DI += step16();
}

void _lodsb(void)
{
    I286_CLOCK(5);
    CPU_AL = i286_rd8(CPU_DS_FIX + CPU_SI);
    CPU_SI += step8();
}

void _lodsw(void)
{
    I286_CLOCK(5);
    CPU_AX = i286_rd16(CPU_DS_FIX + CPU_SI);
    CPU_SI += step16();
}

void _scasb(void)
{
    I286_CLOCK(7);
    alu_sub8(CPU_AL, i286_rd8(CPU_ES_BASE + CPU_DI));
    CPU_DI += step8();
}

void _scasw(void)
{
    I286_CLOCK(7);
    alu_sub16(CPU_AX, i286_rd16(CPU_ES_BASE + CPU_DI));
    CPU_DI += step16();
}

void _insb(void)
{
    I286_CLOCK(5);
    i286_wr8(CPU_ES_BASE + CPU_DI, iocore_inp8(CPU_DX));
    CPU_DI += step8();
}

void _insw(void)
{
    I286_CLOCK(5);
    i286_wr16(CPU_ES_BASE + CPU_DI, iocore_inp16(CPU_DX));
    CPU_DI += step16();
}

void _outsb(void)
{
    I286_CLOCK(3);
    const UINT8 v = i286_rd8(CPU_DS_FIX + CPU_SI);
    CPU_SI += step8();
    iocore_out8(CPU_DX, v);
}

void _outsw(void)
{
    I286_CLOCK(3);
    const UINT16 v = i286_rd16(CPU_DS_FIX + CPU_SI);
    CPU_SI += step16();
    iocore_out16(CPU_DX, v);
}

// ---- repeat loops -------------------------------------------------------------
// The first element always runs; MOVS, LODS and STOS stop when the slice is
// used up, the others run to the end.

void i286c_rep_movsb(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step8();
    UINT16 si = CPU_SI;
    UINT16 di = CPU_DI;
    for (;;) {
        i286_wr8(CPU_ES_BASE + di, i286_rd8(CPU_DS_FIX + si));
        si += d;
        di += d;
        I286_CLOCK(4);
        if (!--cx) {
            break;
        }
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
    CPU_SI = si;
    CPU_DI = di;
}

void i286c_rep_movsw(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step16();
    UINT16 si = CPU_SI;
    UINT16 di = CPU_DI;
    for (;;) {
        i286_wr16(CPU_ES_BASE + di, i286_rd16(CPU_DS_FIX + si));
        si += d;
        di += d;
        I286_CLOCK(4);
        if (!--cx) {
            break;
        }
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
    CPU_SI = si;
    CPU_DI = di;
}

void i286c_rep_stosb(void)
{
    I286_CLOCK(4);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step8();
    UINT16 di = CPU_DI;
    for (;;) {
        i286_wr8(CPU_ES_BASE + di, CPU_AL);
        di += d;
        I286_CLOCK(3);
        if (!--cx) {
            break;
        }
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
    CPU_DI = di;
}

void i286c_rep_stosw(void)
{
    I286_CLOCK(4);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step16();
    UINT16 di = CPU_DI;
    for (;;) {
        i286_wr16(CPU_ES_BASE + di, CPU_AX);
        di += d;
        I286_CLOCK(3);
        if (!--cx) {
            break;
        }
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
    CPU_DI = di;
}

void i286c_rep_lodsb(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step8();
    UINT16 si = CPU_SI;
    for (;;) {
        CPU_AL = i286_rd8(CPU_DS_FIX + si);
        si += d;
        I286_CLOCK(4);
        if (!--cx) {
            break;
        }
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
    CPU_SI = si;
}

void i286c_rep_lodsw(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step16();
    UINT16 si = CPU_SI;
    for (;;) {
        CPU_AX = i286_rd16(CPU_DS_FIX + si);
        si += d;
        I286_CLOCK(4);
        if (!--cx) {
            break;
        }
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
    CPU_SI = si;
}

namespace {

// CMPS: repeat while ZF equals zf.
template <bool WORD>
void repcmps(UINT zf)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = WORD ? step16() : step8();
    UINT16 si = CPU_SI;
    UINT16 di = CPU_DI;
    do {
        if (WORD) {
            const UINT src = i286_rd16(CPU_DS_FIX + si);
            alu_sub16(src, i286_rd16(CPU_ES_BASE + di));
        } else {
            const UINT src = i286_rd8(CPU_DS_FIX + si);
            alu_sub8(src, i286_rd8(CPU_ES_BASE + di));
        }
        si += d;
        di += d;
        I286_CLOCK(9);
        cx--;
    } while (cx && (CPU_FLAG & Z_FLAG) == zf);
    CPU_CX = cx;
    CPU_SI = si;
    CPU_DI = di;
}

template <bool WORD>
void repscas(UINT zf)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = WORD ? step16() : step8();
    UINT16 di = CPU_DI;
    do {
        if (WORD) {
            alu_sub16(CPU_AX, i286_rd16(CPU_ES_BASE + di));
        } else {
            alu_sub8(CPU_AL, i286_rd8(CPU_ES_BASE + di));
        }
        di += d;
        I286_CLOCK(8);
        cx--;
    } while (cx && (CPU_FLAG & Z_FLAG) == zf);
    CPU_CX = cx;
    CPU_DI = di;
}

} // namespace

void i286c_repe_cmpsb(void) { repcmps<false>(Z_FLAG); }
void i286c_repne_cmpsb(void) { repcmps<false>(0); }
void i286c_repe_cmpsw(void) { repcmps<true>(Z_FLAG); }
void i286c_repne_cmpsw(void) { repcmps<true>(0); }
void i286c_repe_scasb(void) { repscas<false>(Z_FLAG); }
void i286c_repne_scasb(void) { repscas<false>(0); }
void i286c_repe_scasw(void) { repscas<true>(Z_FLAG); }
void i286c_repne_scasw(void) { repscas<true>(0); }

void i286c_rep_insb(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step8();
    UINT16 di = CPU_DI;
    do {
        i286_wr8(CPU_ES_BASE + di, iocore_inp8(CPU_DX));
        di += d;
        I286_CLOCK(4);
    } while (--cx);
    CPU_CX = 0;
    CPU_DI = di;
}

void i286c_rep_insw(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step16();
    UINT16 di = CPU_DI;
    do {
        i286_wr16(CPU_ES_BASE + di, iocore_inp16(CPU_DX));
        di += d;
        I286_CLOCK(4);
    } while (--cx);
    CPU_CX = 0;
    CPU_DI = di;
}

void i286c_rep_outsb(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step8();
    UINT16 si = CPU_SI;
    do {
        const UINT8 v = i286_rd8(CPU_DS_FIX + si);
        si += d;
        iocore_out8(CPU_DX, v);
        I286_CLOCK(4);
    } while (--cx);
    CPU_CX = 0;
    CPU_SI = si;
}

void i286c_rep_outsw(void)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    const UINT16 d = step16();
    UINT16 si = CPU_SI;
    do {
        const UINT16 v = i286_rd16(CPU_DS_FIX + si);
        si += d;
        iocore_out16(CPU_DX, v);
        I286_CLOCK(4);
    } while (--cx);
    CPU_CX = 0;
    CPU_SI = si;
}
