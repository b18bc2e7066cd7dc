// Port access from instructions: IOPL and the task's I/O permission bitmap.

#include "cpu386/ia32/cpu_io.h"

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "io/iocore.h"

// The bitmap of the current task: its base is read from the TSS at every
// check, as the processor does, so a system that moves it in the running
// TSS is obeyed at once. Only a 32-bit TSS has one.
void check_io(UINT port, UINT len) {
    const descriptor_t &tr = i386core.s.cpu_stat.tr;
    if (tr.type != TSS32_BUSY) EXCEPTION(GP_EXCEPTION, 0);
    const UINT32 limit = tr.u.seg.limit;
    const UINT16 offset = sys_read_w(tr.u.seg.segbase + 0x66);
    if (offset >= limit) EXCEPTION(GP_EXCEPTION, 0);
    const UINT16 iolimit = (UINT16)(limit - offset);
    port &= 0xffff;
    if ((port + len) / 8 >= iolimit) EXCEPTION(GP_EXCEPTION, 0);
    const UINT16 mask = (UINT16)(((1u << len) - 1) << (port & 7));
    const UINT16 bitmap = sys_read_w(tr.u.seg.segbase + offset + port / 8);
    if (bitmap & mask) EXCEPTION(GP_EXCEPTION, 0);
}

static inline void io_permission(UINT port, UINT len) {
    if (!CPU_STAT_PM) return;
    if (CPU_STAT_VM86 || CPU_STAT_CPL > CPU_IOPL) check_io(port, len);
}

UINT8 cpu_in(UINT port) {
    io_permission(port, 1);
    return iocore_inp8(port);
}

UINT16 cpu_in_w(UINT port) {
    io_permission(port, 2);
    return iocore_inp16(port);
}

UINT32 cpu_in_d(UINT port) {
    io_permission(port, 4);
    return iocore_inp32(port);
}

void cpu_out(UINT port, UINT8 data) {
    io_permission(port, 1);
    iocore_out8(port, data);
}

void cpu_out_w(UINT port, UINT16 data) {
    io_permission(port, 2);
    iocore_out16(port, data);
}

void cpu_out_d(UINT port, UINT32 data) {
    io_permission(port, 4);
    iocore_out32(port, data);
}
