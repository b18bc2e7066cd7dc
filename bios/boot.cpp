// The boot loader: finds a boot sector by the memory-switch boot order and
// loads it below 20000h.
#include <cstring>

#include "bios/bios1b.h"
#include "bios/biosmem.h"
#include "cpucore.h"
#include "diskimage/fddfile.h"
#include "fdd/sxsi.h"
#include "io/fdc.h"
#include "pccore.h"

namespace {

enum : UINT {
    BOOT_1MB = 1,   // the 1 MB interface: 2HD, then 1.44 MB
    BOOT_640 = 2    // the 640 KB interface
};

UINT16 floppies(UINT type)
{
    // One drive is tried on all the requested interfaces before the next drive gets its turn.
    for (UINT drive = 0; drive < 4; drive++) {
        const UINT16 seg = boot_fd(drive, type);
        if (seg) {
            return seg;
        }
    }
    return 0;
}

UINT16 scsi(void)
{
    for (UINT8 da = 0xA0; da <= 0xA3; da++) {
        const UINT16 seg = boot_hd(da);
        if (seg) {
            return seg;
        }
    }
    return 0;
}

UINT16 standard(void)
{
    // The order is floppies, IDE, SASI and then SCSI; the first boot sector loaded ends the
    // search.
    UINT16 seg = floppies(BOOT_1MB | BOOT_640);
    if (seg) {
        return seg;
    }
    if (pccore.hddif & PCHDD_IDE) {
        for (UINT n = 0; n < 4; n++) {
            if (sxsi_getdevtype(sxsi_unittbl[n]) == 1) {
                seg = boot_hd((UINT8)(0x80 + n));
                if (seg) {
                    return seg;
                }
            }
        }
    }
    if (pccore.hddif & PCHDD_SASI) {
        seg = boot_hd(0x80);
        if (!seg) {
            seg = boot_hd(0x81);
        }
        if (seg) {
            return seg;
        }
    }
    return scsi();
}

}  // namespace

UINT16 boot_fd1(UINT type, BOOL rpm)
{
    const UINT unit = fdc.us;
    // The caller has to set fdc.us and bit 0 of fdc.chgreg beforehand, as boot_fd does; a mode
    // that does not match is refused here.
    if (unit > 3 || (rpm && !fdc.support144) || ((fdc.chgreg ^ type) & 1)) {
        return 0;
    }
    fdc.rpm[unit] = rpm ? 1 : 0;
    fdc.chgreg = (UINT8)type;
    fdc.ctrlfd = (type & 2) ? 2 : 1;
    fdc.ncn = 0;
    if (fdd_seek() != SUCCESS) {
        return 0;
    }
    fdc.hd = 0;
    // The track is tried with mf = 40h first and then with 00h; the value that worked stays set
    // for the reads.
    fdc.mf = 0x40;
    if (fdd_readid() != SUCCESS) {
        fdc.mf = 0x00;
        if (fdd_readid() != SUCCESS) {
            return 0;
        }
    }
    // Both sizes end at 20000h: 512 bytes load at 1FE00h and 1024 at 1FC00h.
    UINT16 seg = 0x1FE0;
    UINT size = 512;
    if (fdc.N > 0 && fdc.mf == 0x40 && !rpm) {
        seg = 0x1FC0;
        size = 1024;
    }
    const UINT secsize = (fdc.N < 3) ? (128u << fdc.N) : 1024u;
    UINT32 address = (UINT32)seg << 4;
    fdc.R = 1;
    // Small sectors are joined until the size is reached, four of 256 bytes making 1024. A larger
    // sector is cut: one of 1024 bytes gives only its first 512 when rpm is set.
    for (UINT loaded = 0; loaded < size; loaded += secsize) {
        if (fdd_read() != SUCCESS) {
            return 0;
        }
        const UINT n = (size - loaded < secsize) ? size - loaded : secsize;
        memp_writes(address, fdc.buf, n);
        address += n;
        fdc.R++;
    }
    return seg;
}

UINT16 boot_fd(UINT drive, UINT type)
{
    if (!fdd_diskready(drive)) {
        return 0;
    }
    fdc.us = (UINT8)drive;
    if (type & BOOT_1MB) {
        // boot_fd1 refuses a type whose bit 0 differs from this one, so the mode is switched
        // before each attempt.
        fdc.chgreg |= 1;
        BOOL form144 = FALSE;
        UINT16 seg = boot_fd1(3, FALSE);
        if (!seg) {
            seg = boot_fd1(3, TRUE);
            form144 = TRUE;
        }
        if (seg) {
            // The boot device number for the guest, in the form INT 1Bh takes in AL: drive 1
            // becomes 31h, 91h or, below, 71h.
            mem[0x0584] = (UINT8)((form144 ? 0x30 : 0x90) + drive);
            mem[0x055C] = fdc.equip & 0x0F;
            // The low four bits are the hard disks and stay; only the floppy bits change.
            mem[0x055D] &= 0x0F;
            return seg;
        }
    }
    if (type & BOOT_640) {
        fdc.chgreg &= ~1;
        const UINT16 seg = boot_fd1(0, FALSE);
        if (seg) {
            mem[0x0584] = (UINT8)(0x70 + drive);
            mem[0x055C] = 0;
            mem[0x055D] = (UINT8)((fdc.equip << 4) + (mem[0x055D] & 0x0F));
            return seg;
        }
    }
    // When nothing was found the controller is left in the 1 MB mode.
    fdc.chgreg |= 1;
    return 0;
}

UINT16 boot_hd(UINT8 drv)
{
    UINT8 unit = drv;
    if ((pccore.hddif & PCHDD_IDE) && (drv & 0xF0) == 0x80) {
        // Only the read uses the unit from the table; the guest is told the number it knows, drv.
        unit = (UINT8)(sxsi_unittbl[drv & 3] + 0x80);
    }
    if (sxsi_read(unit, 0, mem + 0x1FC00, 1024) >= 0x20) {
        return 0;
    }
    mem[0x0584] = drv;
    return 0x1FC0;
}

UINT16 bootstrapload(void)
{
    UINT16 seg = 0;
    // The high nibble of this memory switch names the first choice. If that does not boot, the
    // standard order follows, while a value not listed here boots nothing at all.
    switch (mem[0xA3FF2] >> 4) {
    case 0x0:
    case 0x6:
        break;
    case 0x2:
        seg = floppies(BOOT_640);
        break;
    case 0x4:
        seg = floppies(BOOT_1MB);
        break;
    case 0xA:
        seg = boot_hd(0x80);
        break;
    case 0xB:
        seg = boot_hd(0x81);
        break;
    case 0xC:
        seg = scsi();
        break;
    default:
        return 0;
    }
    return seg ? seg : standard();
}
