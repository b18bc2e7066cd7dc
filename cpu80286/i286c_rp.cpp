// String instructions, single and under a repeat prefix.
#include "i286c_ops.h"

#include "io/iocore.h"

namespace {

// T is UINT8 or UINT16: the element of the string.
template <typename T>
inline UINT16 step(void)
{
    // With D_FLAG set the step is 0 - size kept in 16 bits, 0xffff for bytes and 0xfffe for words,
    // so adding it to SI or DI moves the index down and wraps at the 64 KB limit: SI 0x0000 +
    // 0xfffe gives 0xfffe.
    constexpr UINT16 size = sizeof(T);
    return (CPU_FLAG & D_FLAG) ? static_cast<UINT16>(0 - size) : size;
}

// The port is CPU_DX for every element and nothing here steps it, so a repeated INS keeps reading
// the same port.
template <typename T>
inline UINT inport(void)
{
    if constexpr (sizeof(T) == 1) {
        return iocore_inp8(CPU_DX);
    } else {
        return iocore_inp16(CPU_DX);
    }
}

template <typename T>
inline void outport(UINT v)
{
    if constexpr (sizeof(T) == 1) {
        iocore_out8(CPU_DX, static_cast<UINT8>(v));
    } else {
        iocore_out16(CPU_DX, static_cast<UINT16>(v));
    }
}

// Only the flags matter to the callers: the return value of the subtraction is dropped, and
// rep_cmps and rep_scas then test ZF.
template <typename T>
inline void compare(UINT a, UINT b)
{
    if constexpr (sizeof(T) == 1) {
        alu_sub8(a, b);
    } else {
        alu_sub16(a, b);
    }
}

// Back to the first prefix byte: the run loop ends the slice and the whole
// instruction runs again later.
inline void represtart(void)
{
    // IP has already passed the opcode here, hence the + 1: with CPU_PREFIX at 1, IP goes back by
    // 2.
    CPU_IP -= CPU_PREFIX + 1;
}

// ---- single operations --------------------------------------------------------

template <typename T>
inline void movs(void)
{
    I286_CLOCK(5);
    i286_wr<T>(CPU_ES_BASE + CPU_DI, i286_rd<T>(CPU_DS_FIX + CPU_SI));
    const UINT16 d = step<T>();
    CPU_SI += d;
    CPU_DI += d;
}

// The flags come from the SI element minus the DI element, so the operand order matters for CF and
// SF. The source is read through CPU_DS_FIX, the destination always through CPU_ES_BASE.
template <typename T>
inline void cmps(void)
{
    I286_CLOCK(8);
    const UINT src = i286_rd<T>(CPU_DS_FIX + CPU_SI);
    const UINT dst = i286_rd<T>(CPU_ES_BASE + CPU_DI);
    compare<T>(src, dst);
    const UINT16 d = step<T>();
    CPU_SI += d;
    CPU_DI += d;
}

template <typename T>
inline void stos(void)
{
    I286_CLOCK(3);
    i286_wr<T>(CPU_ES_BASE + CPU_DI, *reg_b20<T>(0));
    CPU_DI += step<T>();
}

template <typename T>
inline void lods(void)
{
    I286_CLOCK(5);
    *reg_b20<T>(0) = i286_rd<T>(CPU_DS_FIX + CPU_SI);
    CPU_SI += step<T>();
}

template <typename T>
inline void scas(void)
{
    I286_CLOCK(7);
    compare<T>(*reg_b20<T>(0), i286_rd<T>(CPU_ES_BASE + CPU_DI));
    CPU_DI += step<T>();
}

template <typename T>
inline void ins(void)
{
    I286_CLOCK(5);
    i286_wr<T>(CPU_ES_BASE + CPU_DI, inport<T>());
    CPU_DI += step<T>();
}

// SI is already stepped when the port write runs; the value was read beforehand from the old SI.
template <typename T>
inline void outs(void)
{
    I286_CLOCK(3);
    const UINT v = i286_rd<T>(CPU_DS_FIX + CPU_SI);
    CPU_SI += step<T>();
    outport<T>(v);
}

// ---- repeat loops -------------------------------------------------------------
// The first element always runs. MOVS, LODS and STOS stop when the slice is
// used up (rep_sliced), the others run to the end or to the ZF condition
// (rep_while). The accumulator is AL or AX.

template <typename F>
inline void rep_sliced(UINT startclk, UINT clk, F element)
{
    I286_CLOCK(startclk);
    UINT16 cx = CPU_CX;
    // A count of 0 must leave here, after the start clocks are charged: the loop decrements before
    // it tests, so 0 would wrap to 0xffff and run 65536 elements.
    if (!cx) {
        return;
    }
    for (;;) {
        element();
        I286_CLOCK(clk);
        if (!--cx) {
            break;
        }
        // Checked only while elements remain, so a finished instruction is never restarted. On a
        // restart CX holds the elements still to do and the caller stores SI and DI after the
        // return, so the next run continues where this one stopped.
        if (CPU_REMAINCLOCK <= 0) {
            represtart();
            break;
        }
    }
    CPU_CX = cx;
}

// The count drops before more() is asked, so the element that ends the loop is counted too. With
// CX = 3 and REPE, a mismatch on the second element leaves CX = 1. There is no slice check, so one
// call can run up to 65535 elements.
template <typename F, typename C>
inline void rep_while(UINT clk, F element, C more)
{
    I286_CLOCK(5);
    UINT16 cx = CPU_CX;
    if (!cx) {
        return;
    }
    do {
        element();
        I286_CLOCK(clk);
    } while (--cx && more());
    CPU_CX = cx;
}

// For INS and OUTS, where CX alone ends the loop.
constexpr auto always = [] { return true; };

// Elements are copied strictly one at a time, which overlapping ranges depend on: going up with DI
// = SI + 1, a byte move spreads the first byte over the whole range. Three elements cost 5 + 3 * 4
// = 17 clocks.
template <typename T>
inline void rep_movs(void)
{
    const UINT16 d = step<T>();
    UINT16 si = CPU_SI;
    UINT16 di = CPU_DI;
    rep_sliced(5, 4, [&] {
        i286_wr<T>(CPU_ES_BASE + di, i286_rd<T>(CPU_DS_FIX + si));
        si += d;
        di += d;
    });
    CPU_SI = si;
    CPU_DI = di;
}

template <typename T>
inline void rep_stos(void)
{
    const UINT16 d = step<T>();
    UINT16 di = CPU_DI;
    rep_sliced(4, 3, [&] {
        i286_wr<T>(CPU_ES_BASE + di, *reg_b20<T>(0));
        di += d;
    });
    CPU_DI = di;
}

// Each element overwrites the accumulator, so only the last one read remains.
template <typename T>
inline void rep_lods(void)
{
    const UINT16 d = step<T>();
    UINT16 si = CPU_SI;
    rep_sliced(5, 4, [&] {
        *reg_b20<T>(0) = i286_rd<T>(CPU_DS_FIX + si);
        si += d;
    });
    CPU_SI = si;
}

// CMPS and SCAS: repeat while ZF equals zf.
template <typename T>
void rep_cmps(UINT zf)
{
    const UINT16 d = step<T>();
    UINT16 si = CPU_SI;
    UINT16 di = CPU_DI;
    // zf must be exactly Z_FLAG or 0, because it is compared with the masked flag. With CX = 0 no
    // comparison runs and the flags stay as they were.
    rep_while(9, [&] {
        const UINT src = i286_rd<T>(CPU_DS_FIX + si);
        compare<T>(src, i286_rd<T>(CPU_ES_BASE + di));
        si += d;
        di += d;
    }, [zf] { return (CPU_FLAG & Z_FLAG) == zf; });
    // Both indexes are already past the element that ended the loop.
    CPU_SI = si;
    CPU_DI = di;
}

template <typename T>
void rep_scas(UINT zf)
{
    const UINT16 d = step<T>();
    UINT16 di = CPU_DI;
    rep_while(8, [&] {
        compare<T>(*reg_b20<T>(0), i286_rd<T>(CPU_ES_BASE + di));
        di += d;
    }, [zf] { return (CPU_FLAG & Z_FLAG) == zf; });
    CPU_DI = di;
}

template <typename T>
inline void rep_ins(void)
{
    const UINT16 d = step<T>();
    UINT16 di = CPU_DI;
    rep_while(4, [&] {
        i286_wr<T>(CPU_ES_BASE + di, inport<T>());
        di += d;
    }, always);
    CPU_DI = di;
}

// During the loop only the local index moves; CPU_SI and CPU_CX are stored after the last port
// write.
template <typename T>
inline void rep_outs(void)
{
    const UINT16 d = step<T>();
    UINT16 si = CPU_SI;
    rep_while(4, [&] {
        const UINT v = i286_rd<T>(CPU_DS_FIX + si);
        si += d;
        outport<T>(v);
    }, always);
    CPU_SI = si;
}

} // namespace

void _movsb(void) { movs<UINT8>(); }
void _movsw(void) { movs<UINT16>(); }
void _cmpsb(void) { cmps<UINT8>(); }
void _cmpsw(void) { cmps<UINT16>(); }
void _stosb(void) { stos<UINT8>(); }
void _stosw(void) { stos<UINT16>(); }
void _lodsb(void) { lods<UINT8>(); }
void _lodsw(void) { lods<UINT16>(); }
void _scasb(void) { scas<UINT8>(); }
void _scasw(void) { scas<UINT16>(); }
void _insb(void) { ins<UINT8>(); }
void _insw(void) { ins<UINT16>(); }
void _outsb(void) { outs<UINT8>(); }
void _outsw(void) { outs<UINT16>(); }

void i286c_rep_movsb(void) { rep_movs<UINT8>(); }
void i286c_rep_movsw(void) { rep_movs<UINT16>(); }
void i286c_rep_stosb(void) { rep_stos<UINT8>(); }
void i286c_rep_stosw(void) { rep_stos<UINT16>(); }
void i286c_rep_lodsb(void) { rep_lods<UINT8>(); }
void i286c_rep_lodsw(void) { rep_lods<UINT16>(); }
// REPE passes Z_FLAG to continue while elements are equal, REPNE passes 0 to continue while they
// differ.
void i286c_repe_cmpsb(void) { rep_cmps<UINT8>(Z_FLAG); }
void i286c_repne_cmpsb(void) { rep_cmps<UINT8>(0); }
void i286c_repe_cmpsw(void) { rep_cmps<UINT16>(Z_FLAG); }
void i286c_repne_cmpsw(void) { rep_cmps<UINT16>(0); }
void i286c_repe_scasb(void) { rep_scas<UINT8>(Z_FLAG); }
void i286c_repne_scasb(void) { rep_scas<UINT8>(0); }
void i286c_repe_scasw(void) { rep_scas<UINT16>(Z_FLAG); }
void i286c_repne_scasw(void) { rep_scas<UINT16>(0); }
void i286c_rep_insb(void) { rep_ins<UINT8>(); }
void i286c_rep_insw(void) { rep_ins<UINT16>(); }
void i286c_rep_outsb(void) { rep_outs<UINT8>(); }
void i286c_rep_outsw(void) { rep_outs<UINT16>(); }
