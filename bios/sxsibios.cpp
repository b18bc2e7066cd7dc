// INT 1Bh hard-disk services: initialise, sense, read, write and format on
// the units of the unit table, for the SASI/IDE and the SCSI interfaces.
#include "bios/sxsibios.h"

#include <array>

#include "bios/biosguest.h"
#include "bios/biosioemu.h"
#include "bios/biosmem.h"
#include "cbus/scsiio.h"
#include "cpucore.h"
#include "fdd/sxsi.h"
#include "keystat.h"
#include "pccore.h"
#include "timing.h"

namespace {

enum SXSIBIOS { SXSIBIOS_IDE = 1, SXSIBIOS_SCSI = 2 };

constexpr FILELEN CHS_LIMIT = 267382800;    // 65535 x 16 x 255
// Disks above CHS_LIMIT are addressed as if they had 255 heads of 255 sectors, 65025 sectors a
// cylinder.
constexpr UINT32 BIGCYLSIZE = 255 * 255;
constexpr UINT MAX_SECTORSIZE = 4096;
// Four bytes for each of eight SCSI IDs, in the layout setentry writes.
constexpr UINT32 SCSI_ENTRIES = 0x0460;
constexpr UINT32 SCSI_PRESENT = 0x0482;
constexpr UINT32 HDD_EQUIP = 0x055c;

typedef UINT8 (*SXSIFUNC)(UINT8 type, SXSIDEV sxsi);


// ---- position ----

// The sector a request addresses, or D0h.
UINT8 sxsi_pos(SXSIDEV sxsi, FILEPOS *pos) {
    // transfer relies on this check: a size of 0 would keep its loop running forever, and one
    // above 4096 would overrun its buffer.
    if (sxsi->size == 0 || sxsi->size > MAX_SECTORSIZE) {
        return 0xd0;
    }
    // Bit 7 of AL means cylinder CX, head DH and sector DL, all counted from 0; otherwise the
    // registers hold a plain sector number.
    if (CPU_AL & 0x80) {
        if (sxsi->totals <= CHS_LIMIT) {
            // With 17 sectors and 8 heads, cylinder 2, head 1, sector 3 is 3 + 17 * (1 + 2 * 8) =
            // 292.
            if (CPU_DL >= sxsi->sectors || CPU_DH >= sxsi->surfaces || CPU_CX >= sxsi->cylinders) {
                return 0xd0;
            }
            *pos = CPU_DL + static_cast<FILEPOS>(sxsi->sectors) * (CPU_DH + static_cast<FILEPOS>(CPU_CX) * sxsi->surfaces);
        } else {
            // Only whole cylinders can be reached: 300,000,000 sectors give 4613 of them, so CX
            // may go up to 4612.
            if (CPU_CX >= sxsi->totals / BIGCYLSIZE) {
                return 0xd0;
            }
            *pos = CPU_DL + static_cast<FILEPOS>(CPU_CX) * BIGCYLSIZE + CPU_DH * 255;
        }
        return 0x00;
    }
    // Below 1000000h sectors DH is ignored, so the guest may leave anything in it. DL = 1 with CX
    // = 2 is sector 10002h.
    const UINT high = (sxsi->totals < 0x1000000) ? CPU_DL : CPU_DX;
    *pos = (static_cast<FILEPOS>(high) << 16) + CPU_CX;
    return (*pos < sxsi->totals) ? 0x00 : 0xd0;
}

// ---- functions ----

UINT8 fn_ok(UINT8 type, SXSIDEV sxsi) {
    return 0x00;
}

UINT8 fn_fail(UINT8 type, SXSIDEV sxsi) {
    // The status for function numbers that an interface does not have.
    return 0x40;
}

// The port accesses a real IDE BIOS makes for a CHS read, replayed for a
// virtual-8086 monitor that traps them.
void ioemu_read(SXSIDEV sxsi, FILEPOS pos) {
#if defined(VQ7_IA32)
    // AL = 8xh also ensures that the request was in CHS form, so CX and DH really hold a cylinder
    // and a head below.
    if (!CPU_STAT_PM || !CPU_STAT_VM86 || !biosioemu.enable || (CPU_AL & 0xf0) != 0x80) {
        return;
    }
    const bool big = sxsi->totals > CHS_LIMIT;
    const UINT secs = big ? 255 : (sxsi->sectors ? sxsi->sectors : 1);
    const UINT head = big ? static_cast<UINT>((pos / 255) % 255) : CPU_DH;
    const UINT8 unit = sxsi->drv;
    // Each push runs before those already queued, so the guest sees these accesses in reverse: the
    // read of 430h comes first and this write last.
    biosioemu_push8(0x644, static_cast<UINT8>(CPU_BX / 512));
    // The drive counts sectors from 1, the BIOS call from 0.
    biosioemu_push8(0x646, static_cast<UINT8>(pos % secs + 1));
    biosioemu_push8(0x64a, static_cast<UINT8>(CPU_CX >> 8));
    biosioemu_push8(0x648, static_cast<UINT8>(CPU_CX));
    biosioemu_push8_read(0x64e);
    // Unit 1 with head 3 gives B3h; units 2 and 3 look like 0 and 1 here and are told apart by the
    // write to 432h.
    biosioemu_push8(0x64c, static_cast<UINT8>(0xa0 + (unit & 1) * 0x10 + (head & 0x0f)));
    biosioemu_push8_read(0x432);
    biosioemu_push8(0x432, (unit >= 2) ? 1 : 0);
    biosioemu_push8_read(0x430);
    const UINT8 v = bios_rd8(0x05bb);
    if (v) {
        bios_wr8(0x05ba, v);
        bios_wr8(0x05bb, 0);
    }
#endif
}

// BX bytes (0: 65536) between ES:BP and the disk, one sector a chunk.
UINT8 transfer(SXSIDEV sxsi, FILEPOS pos, bool write) {
    UINT size = CPU_BX ? CPU_BX : 0x10000;
    // Taken from ES itself and not from its base, because portcall loads ES from the guest's block
    // and leaves the base alone.
    UINT32 address = (static_cast<UINT32>(CPU_ES) << 4) + CPU_BP;
    UINT8 work[MAX_SECTORSIZE];
    UINT8 r = 0x00;
    while (size) {
        const UINT chunk = (size < sxsi->size) ? size : sxsi->size;
        if (write) {
            biosguest_read(address, work, chunk);
            r = sxsi_write(sxsi->drv, pos, work, chunk);
        } else {
            r = sxsi_read(sxsi->drv, pos, work, chunk);
        }
        // Sectors moved before the error stay moved. Lower statuses do not stop the loop.
        if (r >= 0x20) {
            return r;
        }
        // Copied only after the check, so a failed sector leaves the guest's buffer as it was.
        if (!write) {
            biosguest_write(address, work, chunk);
        }
        address += chunk;
        size -= chunk;
        pos++;
    }
    return r;
}

UINT8 fn_read(UINT8 type, SXSIDEV sxsi) {
    FILEPOS pos;
    UINT8 r = sxsi_pos(sxsi, &pos);
    if (r) {
        return r;
    }
    r = transfer(sxsi, pos, false);
    // The port accesses are replayed only for an IDE read that worked; writes have no replay.
    if (r < 0x20 && type == SXSIBIOS_IDE) {
        ioemu_read(sxsi, pos);
    }
    return r;
}

UINT8 fn_write(UINT8 type, SXSIDEV sxsi) {
    FILEPOS pos;
    const UINT8 r = sxsi_pos(sxsi, &pos);
    return r ? r : transfer(sxsi, pos, true);
}

UINT8 fn_format(UINT8 type, SXSIDEV sxsi) {
    // Bit 7 of AH formats the whole disk, which only the SCSI interface accepts.
    if (CPU_AH & 0x80) {
        if (type != SXSIBIOS_SCSI) {
            return 0xd0;
        }
        // the host time of the whole-disk loop is not counted as frames
        const UINT count = timing_getcount();
        const UINT tracks = static_cast<UINT>(sxsi->surfaces) * sxsi->cylinders;
        UINT8 r = 0x00;
        for (UINT t = 0; t < tracks; t++) {
            // Each call gets the first sector of a track, t * sectors; the first nonzero status
            // ends the loop.
            r = sxsi_format(sxsi->drv, static_cast<FILEPOS>(t) * sxsi->sectors);
            if (r) {
                break;
            }
        }
        timing_getcount();      // brings the host tick up to now
        timing_setcount(count);
        return r;
    }
    // In CHS form DL is the sector, and a track format has to begin at sector 0.
    if (CPU_DL) {
        return 0x30;
    }
    FILEPOS pos;
    const UINT8 r = sxsi_pos(sxsi, &pos);
    return r ? r : sxsi_format(sxsi->drv, pos);
}

bool ismountedhdd(SXSIDEV sxsi) {
    // Units without a device come in as null, so the pointer is tested before its fields.
    return sxsi != nullptr && sxsi->devtype == SXSIDEV_HDD && (sxsi->flag & SXSIFLAG_READY);
}

UINT8 sasi_init(UINT8 type, SXSIDEV sxsi) {
    // Only bits 8-11 are rebuilt, because the floppy drives share this word. Disks on units 0 and
    // 2 give 0500h.
    UINT16 equip = bios_rd16(HDD_EQUIP) & 0xf0ff;
    for (UINT i = 0; i < 4; i++) {
        if (ismountedhdd(sxsi_getptr(sxsi_unittbl[i]))) {
            equip |= static_cast<UINT16>(0x100 << i);
        }
    }
    bios_wr16(HDD_EQUIP, equip);
    return 0x00;
}

UINT8 sasi_sense(UINT8 type, SXSIDEV sxsi) {
    // Only AH = 84h returns the geometry; other forms of sense leave the registers and give just
    // the type code.
    if (CPU_AH == 0x84) {
        if (sxsi->totals <= CHS_LIMIT) {
            CPU_CX = sxsi->cylinders;
            CPU_BX = sxsi->size;
            CPU_DH = sxsi->surfaces;
            CPU_DL = sxsi->sectors;
        } else {
            CPU_BX = sxsi->size;
            CPU_CX = static_cast<UINT16>(sxsi->totals / BIGCYLSIZE);
            // Reports 255 heads and 255 sectors, the geometry sxsi_pos uses for such a disk.
            CPU_DX = 0xffff;
        }
    }
    // Type codes exist only for disks with 33 sectors and up to 8 heads; others report 0Fh. Every
    // code is below 20h, so none of them sets carry.
    if (sxsi->sectors != 33 || sxsi->surfaces > 8) {
        return 0x0f;
    }
    // The bytes of one sector per track; times 33 this is the capacity. With 8 heads, 310
    // cylinders and 256-byte sectors it comes to 20,951,040 and gives 03h.
    const UINT64 s = static_cast<UINT64>(sxsi->surfaces) * sxsi->cylinders * sxsi->size;
    if (s * 33 < 10475520) {
        return 0x00;
    }
    if (s * 33 < 15713280) {
        return 0x01;
    }
    if (s * 33 < 20275200) {
        return 0x02;
    }
    if (s * 33 < 41564160) {
        return 0x03;
    }
    // Exactly 8 heads, 615 cylinders and 256 bytes, the size at which the range above ends.
    return (s == 1259520) ? 0x04 : 0x0f;
}

// Drive entry of a SCSI ID at 0000:0460h.
void setentry(UINT id, UINT sectors, UINT heads, UINT cylinders, UINT size, bool hardware) {
    const UINT32 at = SCSI_ENTRIES + id * 4;
    UINT8 b1 = static_cast<UINT8>(heads & 0x0f);
    UINT8 b3 = static_cast<UINT8>((cylinders >> 8) & 0x0f);
    // Cylinder bits 12-15 go into the upper half of the heads byte, and 40h marks that they are
    // there. 5000 cylinders (1388h) store 1 there, 88h in the third byte and 3 + 40h in the
    // fourth.
    if (cylinders >= 4096) {
        b1 |= static_cast<UINT8>(((cylinders >> 12) & 0x0f) << 4);
        b3 |= 0x40;
    }
    // Bits 4-5 hold the size as a shift of 256: 0, 1 or 2 for 256, 512 or 1024 bytes. scsi_sense
    // reads them back that way.
    if (size == 512) {
        b3 |= 0x10;
    } else if (size == 1024) {
        b3 |= 0x20;
    }
    if (hardware) {
        b3 |= 0x80;
    }
    bios_wr8(at, static_cast<UINT8>(sectors));
    bios_wr8(at + 1, b1);
    bios_wr8(at + 2, static_cast<UINT8>(cylinders));
    bios_wr8(at + 3, b3);
}

UINT8 scsi_init(UINT8 type, SXSIDEV sxsi) {
    // All eight entries and the present bits are cleared first, so that a disk no longer there
    // leaves no trace; only IDs 0-3 are then filled in.
    bios_wr8(SCSI_PRESENT, 0);
    for (UINT32 a = SCSI_ENTRIES; a < SCSI_ENTRIES + 32; a++) {
        bios_wr8(a, 0);
    }
    for (UINT id = 0; id < 4; id++) {
        SXSIDEV s = sxsi_getptr(static_cast<UINT8>(SXSIDRV_SCSI + id));
        if (s == nullptr || !(s->flag & SXSIFLAG_READY)) {
            continue;
        }
        bios_wr8(SCSI_PRESENT, static_cast<UINT8>(bios_rd8(SCSI_PRESENT) | (1 << id)));
        setentry(id, s->sectors, s->surfaces, s->cylinders, s->size, true);
    }
    return 0x00;
}

UINT8 scsi_sense(UINT8 type, SXSIDEV sxsi) {
    const UINT32 at = SCSI_ENTRIES + (CPU_AL & 7) * 4;
    switch (CPU_AH) {
        case 0x24:
            // The guest sets a geometry of its own. It lacks the 80h mark, so AH = 44h then
            // answers 1 instead of 2.
            setentry(CPU_AL & 7, CPU_DL, CPU_DH, CPU_CX, CPU_BX, false);
            break;
        case 0x44:
            CPU_BX = (bios_rd8(at + 3) & 0x80) ? 2 : 1;
            break;
        // Answers from the entry and not from the disk, so a geometry set through AH = 24h comes
        // back here.
        case 0x84: {
            const UINT8 b1 = bios_rd8(at + 1);
            const UINT8 b3 = bios_rd8(at + 3);
            CPU_DL = bios_rd8(at);
            CPU_DH = b1 & 0x0f;
            UINT cyl = bios_rd8(at + 2) + (b3 & 0x0f) * 256;
            if (b3 & 0x40) {
                // The bits already sit in the upper half of the byte, so 10h * 256 gives 4096
                // cylinders.
                cyl += (b1 & 0xf0) * 256;
            }
            CPU_CX = static_cast<UINT16>(cyl);
            CPU_BX = static_cast<UINT16>(256 << ((b3 >> 4) & 3));
            break;
        }
        default:
            break;
    }
    return 0x00;
}

UINT8 scsi_setsec(UINT8 type, SXSIDEV sxsi) {
    // Nothing is changed: the call succeeds only if the disk already has the size asked for, BH =
    // 2 meaning 512 bytes.
    return (sxsi->size == (128u << (CPU_BH & 3))) ? 0x00 : 0x40;
}

UINT8 scsi_chginf(UINT8 type, SXSIDEV sxsi) {
    CPU_CX = 0;
    return 0x00;
}

// Indexed by the low four bits of AH; the handlers look at the upper bits themselves. Sixteen
// entries cover every index, so the callers need no range check.
constexpr std::array<SXSIFUNC, 16> sasifunc = {
    fn_fail, fn_ok,   fn_fail, sasi_init, sasi_sense, fn_write,  fn_read, fn_ok,
    fn_fail, fn_fail, fn_fail, fn_fail,   fn_fail,    fn_format, fn_fail, fn_ok,
};

constexpr std::array<SXSIFUNC, 16> scsifunc = {
    fn_fail, fn_ok,   fn_fail,     scsi_init, scsi_sense,  fn_write,  fn_read, fn_ok,
    fn_fail, fn_fail, scsi_setsec, fn_fail,   scsi_chginf, fn_format, fn_fail, fn_ok,
};

// Holding Enter or Tab during the first requests after the boot ends the
// slice at once, so that the guest sees the key before its disk wait.
void bootwait(void) {
    if (sxsi_workaround_bootwait <= 0) {
        return;
    }
    sxsi_workaround_bootwait--;
    // FFh in keystat.ref means that the key is up.
    if (keystat.ref[0x1c] != 0xff || keystat.ref[0x0f] != 0xff) {
        CPU_REMAINCLOCK = -1;
        // A sense request with the key down also releases Enter and ends this special handling for
        // good.
        if ((CPU_AH & 0x0f) == 0x04) {
            keystat_forcerelease(0x1c);
            sxsi_workaround_bootwait = 0;
        }
    }
}

// ---- the emulator-port commands ----

struct SAVEDREGS {
    UINT16 ax, bx, cx, dx, bp, es, di, si, ds, sp;
};

SAVEDREGS saveregs(void) {
    return {CPU_AX, CPU_BX, CPU_CX, CPU_DX, CPU_BP, CPU_ES, CPU_DI, CPU_SI, CPU_DS, CPU_SP};
}

void restoreregs(const SAVEDREGS &r) {
    CPU_AX = r.ax;
    CPU_BX = r.bx;
    CPU_CX = r.cx;
    CPU_DX = r.dx;
    CPU_BP = r.bp;
    CPU_ES = r.es;
    CPU_DI = r.di;
    CPU_SI = r.si;
    CPU_DS = r.ds;
    CPU_SP = r.sp;
}

// The block at SS:BP: AX, BX, CX, DX, BP, ES, DI, SI, DS.
void loadblock(UINT16 ss, UINT16 bp) {
    UINT16 v[9];
    // The order is that in which romdisk in bios1b.cpp leaves the registers on the stack. BP is
    // overwritten as well, so callers must keep the block's address themselves.
    for (UINT i = 0; i < 9; i++) {
        v[i] = memr_read16(ss, static_cast<UINT16>(bp + i * 2));
    }
    CPU_AX = v[0];
    CPU_BX = v[1];
    CPU_CX = v[2];
    CPU_DX = v[3];
    CPU_BP = v[4];
    CPU_ES = v[5];
    CPU_DI = v[6];
    CPU_SI = v[7];
    CPU_DS = v[8];
}

void storeblock(UINT16 ss, UINT16 bp) {
    const UINT16 v[9] = {CPU_AX, CPU_BX, CPU_CX, CPU_DX, CPU_BP, CPU_ES, CPU_DI, CPU_SI, CPU_DS};
    for (UINT i = 0; i < 9; i++) {
        memr_write16(ss, static_cast<UINT16>(bp + i * 2), v[i]);
    }
}

// Runs op on the block's registers; its result goes to AH and CF.
void portcall(UINT8 (*op)(void)) {
    const SAVEDREGS saved = saveregs();
    const UINT16 ss = CPU_SS;
    const UINT16 bp = CPU_BP;
    loadblock(ss, bp);
    const UINT8 r = op();
    // AH has to be set before storeblock, which carries it into the block.
    CPU_AH = r;
    // The nine registers take 18 bytes and the caller's IP and CS four more, which puts the flags
    // at BP + 22.
    const UINT16 flagsat = static_cast<UINT16>(bp + 22);
    UINT8 flags = memr_read8(ss, flagsat);
    if (r >= 0x20) {
        flags |= C_FLAG;
    } else {
        flags &= static_cast<UINT8>(~C_FLAG);
    }
    storeblock(ss, bp);
    memr_write8(ss, flagsat, flags);
    // The live registers come back unchanged; the guest finds its results only in the block.
    restoreregs(saved);
}

UINT8 sasiop(void) {
    return (pccore.hddif & PCHDD_IDE) ? sasibios_operate() : 0x60;
}

UINT8 scsiop(void) {
    return scsibios_operate();
}

}  // namespace

UINT8 sasibios_operate(void) {
    if (!(pccore.hddif & PCHDD_IDE)) {
        return 0x60;
    }
    bootwait();
    // Only the low two bits of AL count, and they go through the unit table; the SCSI call below
    // passes AL on whole.
    SXSIDEV sxsi = sxsi_getptr(sxsi_unittbl[CPU_AL & 3]);
    if (sxsi == nullptr) {
        return 0x60;
    }
    return sasifunc[CPU_AH & 0x0f](SXSIBIOS_IDE, sxsi);
}

UINT8 scsibios_operate(void) {
    if (!(pccore.hddif & PCHDD_SCSI)) {
        return 0x60;
    }
    SXSIDEV sxsi = sxsi_getptr(CPU_AL);
    // Comes before the table, so even initialise (03h) gives 60h when AL names no unit.
    if (sxsi == nullptr) {
        return 0x60;
    }
    return scsifunc[CPU_AH & 0x0f](SXSIBIOS_SCSI, sxsi);
}

void vq7sysp_sasi(const char *arg1, UINT arg2) {
    portcall(sasiop);
}

void vq7sysp_scsi(const char *arg1, UINT arg2) {
    portcall(scsiop);
}

// The device call reads its flags byte at SS:SP+4: point SP so that this is
// the caller's flags byte at SS:BP+22.
void vq7sysp_scsidev(const char *arg1, UINT arg2) {
    const SAVEDREGS saved = saveregs();
    const UINT16 ss = CPU_SS;
    const UINT16 bp = CPU_BP;
    loadblock(ss, bp);
    // 18 + 4 = 22. The live SP is put back by restoreregs at the end.
    CPU_SP = static_cast<UINT16>(bp + 18);
    scsicmd_bios();
    storeblock(ss, bp);
    restoreregs(saved);
}
