/*
 * Serves INT 1Fh by the function in AH and reports success or failure as the carry in the flags
 * that IRET will restore. AH = 90h copies memory through blockmove, and AH = CCh goes to the PCI
 * BIOS where that is built in and enabled. Values below 80h, and other values with bit 4 set,
 * change nothing.
 */
#include "bios/bios1f.h"

#include "cpucore.h"
#if defined(VQ7_IA32)
#include "bios/bios1a.h"
#include "io/pci/pcidev.h"
#endif

namespace {

// The stub returns with IRET: the caller's flags lie at SS:SP+4.
void setcarry(BOOL on)
{
    const UINT off = (UINT16)(CPU_SP + 4);
    UINT16 flags = memr_read16(CPU_SS, off);
    flags = (UINT16)(on ? (flags | C_FLAG) : (flags & ~C_FLAG));
    memr_write16(CPU_SS, off, flags);
}

// Copies CX bytes (0: 65536) between the descriptors at ES:BX+10h; FALSE
// when a limit stops the move.
BOOL blockmove(void)
{
    UINT8 d[16];
    memr_reads(CPU_ES, (UINT16)(CPU_BX + 0x10), d, sizeof(d));
    // Each descriptor is 8 bytes, a 16-bit limit and then a 24-bit base; the source comes first
    // and the destination 8 bytes after it.
    const UINT slimit = d[0] | (d[1] << 8);
    const UINT32 sbase = d[2] | (d[3] << 8) | ((UINT32)d[4] << 16);
    const UINT dlimit = d[8] | (d[9] << 8);
    const UINT32 dbase = d[10] | (d[11] << 8) | ((UINT32)d[12] << 16);
    UINT si = CPU_SI;
    UINT di = CPU_DI;
    if (si > slimit || di > dlimit) {
        return FALSE;
    }

#if defined(VQ7_IA32)
    // Addresses above 1 MB must not wrap during the copy.
    CPU_ADRSMASK = 0xFFFFFFFF;
#else
    CPU_ADRSMASK = 0x00FFFFFF;
#endif
    BOOL done = TRUE;
    UINT leng = CPU_CX ? CPU_CX : 0x10000;
    UINT8 buf[256];
    while (leng) {
        UINT n = (leng < sizeof(buf)) ? leng : (UINT)sizeof(buf);
        // The limit is inclusive: offset FF80h under limit FFFFh leaves 80h bytes, after which the
        // offset wraps to 0 and the move goes on. Under a smaller limit the room becomes 0 and the
        // move stops, with the bytes so far already copied.
        const UINT sroom = (si <= slimit) ? slimit - si + 1 : 0;
        const UINT droom = (di <= dlimit) ? dlimit - di + 1 : 0;
        n = (n < sroom) ? n : sroom;
        n = (n < droom) ? n : droom;
        if (!n) {
            done = FALSE;
            break;
        }
#if defined(VQ7_IA32)
        meml_reads(sbase + si, buf, n);
        meml_writes(dbase + di, buf, n);
#else
        memp_reads(sbase + si, buf, n);
        memp_writes(dbase + di, buf, n);
#endif
        si = (si + n) & 0xFFFF;
        di = (di + n) & 0xFFFF;
        leng -= n;
    }
    // Reached by a stopped move too, which is why the loop breaks instead of returning.
    CPU_ADRSMASK = 0x000FFFFF;
    return done;
}

}  // namespace

void bios0x1f(void)
{
    const UINT8 ah = CPU_AH;
    if (!(ah & 0x80)) {
        return;
    }
    if (ah == 0xCC) {
#if defined(VQ7_IA32)
        if (pcidev.enable) {
            bios0x1a_pci_part(0);
            // The PCI call leaves its carry in the processor flags, which IRET would overwrite.
            setcarry((CPU_FLAG & C_FLAG) != 0);
            return;
        }
#endif
        setcarry(TRUE);
    } else if (ah == 0x90) {
        setcarry(!blockmove());
    } else if (!(ah & 0x10)) {
        setcarry(FALSE);
    }
}
