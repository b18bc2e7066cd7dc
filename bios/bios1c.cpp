#include "bios/bios1c.h"

#include "bios/biosioemu.h"
#include "bios/biosmem.h"
#include "calendar.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "io/pic.h"

namespace {

// A virtual-8086 guest with the I/O emulation on sees the port writes
// through the stub's replay.
void out8(UINT port, UINT8 value)
{
#if defined(VQ7_IA32)
    if (CPU_ISPM && CPU_STAT_VM86 && biosioemu.enable) {
        biosioemu_enq8((UINT16)port, value);
        return;
    }
#endif
    iocore_out8(port, value);
}

void starttimer(void)
{
    // counter 0 at 10 ms for the 1.9968 or 2.4576 MHz base clock
    out8(0x71, 0x00);
    out8(0x71, (mem[0x0501] & 0x80) ? 0x4E : 0x60);
    pic.pi[0].imr &= ~0x01;
}

}  // namespace

void bios0x1c(void)
{
    UINT8 bcd[6];
    switch (CPU_AH) {
    case 0x00:
        calendar_get(bcd);
        memr_writes(CPU_ES, CPU_BX, bcd, sizeof(bcd));
        break;
    case 0x01:
        memr_reads(CPU_ES, CPU_BX, bcd, sizeof(bcd));
        mem[0xA3FFE] = bcd[0];  // memory switch 8 keeps the year
        calendar_set(bcd);
        break;
    case 0x02:
        bios_wr16(0x001C, CPU_BX);
        bios_wr16(0x001E, CPU_ES);
        bios_wr16(0x058A, CPU_CX);
        out8(0x77, 0x36);
        starttimer();
        break;
    case 0x03:
        starttimer();
        break;
    case 0x80: {
        const UINT8 hi = mem[0x04F3];
        CPU_AL = (UINT8)(((hi >> 6) - 1) & 3);
        CPU_CX = hi & 0x3F;
        CPU_DX = bios_rd16(0x04F1);
        break;
    }
    case 0x81:
        mem[0x04F3] = (UINT8)((CPU_CX & 0x3F) + (CPU_AL << 6));
        mem[0x04F1] = CPU_DL;
        mem[0x04F2] = CPU_DH;
        break;
    default:
        break;
    }
}
