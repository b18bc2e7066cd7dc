/*
 * Serves INT 1Bh: bios0x1b picks a routine by the high nibble of AL and puts its status in AH and
 * in the carry of the flags on the guest's stack. Floppy requests go through fdd_operate, which
 * checks them and sets drive, head and mode in the shared fdc state before a command routine uses
 * it. A command that ends with a controller interrupt calls complete, which clears the unit's done
 * bit and sends the stub to its wait. There bios0x1b_wait holds the guest until the bit is set
 * again or the time is up.
 */
#include "bios/bios1b.h"

#include "bios/biosmem.h"
#include "bios/sxsibios.h"
#include "cbus/scsiio.h"
#include "cpucore.h"
#include "diskimage/fddfile.h"
#include "fdd/fdd_mtr.h"
#include "io/fdc.h"
#include "io/pic.h"
#include "pccore.h"

namespace {

// Clocks the disk wait has held the guest.
UINT64 waitclock;

// Floppy request of one INT 1Bh call.
struct FDDREQ {
    // Bit 0 is the interface mode, matched with bit 0 of fdc.chgreg, and picks the density byte;
    // bit 1 picks the format pointer and fdc.ctrlfd.
    UINT8 type;
    BOOL rpm;
    // The guest counts cylinders at half the drive's density, so target doubles them.
    BOOL ndensity;
    UINT8 func;
    UINT8 drive;
    BOOL seek;        // seek before the command
    // A transfer that reaches the end of the track on head 0 goes on with head 1.
    BOOL multitrack;
    BOOL seeked;      // a seek was made
};

// Each drive has two bits in this byte, bit n and bit n + 4 for drive n.
UINT32 densityaddr(UINT8 type)
{
    return (type & 1) ? 0x0493 : 0x05CA;
}

// Completion k of a command that ends with a controller interrupt; the stub
// then runs the disk wait before its IRET.
void complete(UINT k)
{
    const UINT unit = fdc_curdrv();
    // When there is no result yet, the status starts from unit and head: unit 2 on head 1 gives
    // 06h. The cases below add their bits to it.
    if (!fdd_fdcresult()) {
        fdc.stat[unit] = unit + 4 * (fdc.hd & 1);
    }
    // The callers use 1 for success, 2 and 4 for the end of a good or failed seek, 5 for a failed
    // read or verify, 6 for a failed write, 7 for a drive that is not ready and 8 for a protected
    // disk.
    switch (k) {
    case 1:
        fdcsend_success7();
        break;
    case 2:
    case 4:
        // A seek has no result bytes to fetch, so the controller returns to neutral at once. A
        // failed seek ends the same way; the guest learns of it from the E0h the caller returns.
        fdc.stat[unit] |= 0x20;
        fdc_interrupt();
        fdc.event = FDCEVENT_NEUTRAL;
        fdc.status = 0x80;
        break;
    case 5:
        fdc.stat[unit] |= 0x0440;
        fdcsend_error7();
        break;
    case 6:
        fdc.stat[unit] |= 0x8040;
        fdcsend_error7();
        break;
    case 7:
        fdc.stat[unit] |= 0x48;
        fdcsend_error7();
        break;
    case 8:
        fdc.stat[unit] |= 0x0240;
        fdcsend_error7();
        break;
    default:
        break;
    }
    // The done bit must be clear before the wait starts, or bios0x1b_wait would take one left by
    // an earlier command for the end of this one.
    if (fdc.chgreg & 1) {
        mem[0x055E] &= ~(1 << unit);
    } else {
        mem[0x055F] &= ~(0x10 << unit);
    }
    // A routine that returns without calling complete leaves IP alone, and so the guest goes on
    // without a wait.
    CPU_IP = 0x00B4;
}

// Only the cylinder is passed on; fdd_operate must have selected drive and head in fdc before.
BOOL seekto(UINT8 cylinder)
{
    fdc.ncn = cylinder;
    return fdd_seek() == SUCCESS;
}

// The cylinder of CL for this request.
UINT8 target(const FDDREQ &r)
{
    if (!r.ndensity) {
        return CPU_CL;
    }
    // CL = 10 gives 20 and 41 gives 82; from 42 on the result stays at 84, which also keeps the
    // product within a byte.
    return (CPU_CL >= 42) ? 84 : (UINT8)(CPU_CL * 2);
}

// The optional seek before a command; FALSE when it failed.
BOOL preseek(FDDREQ &r)
{
    if (!r.seek) {
        return TRUE;
    }
    // Set even if the seek then fails: callers use it to decide whether a refused command still
    // owes the guest an interrupt.
    r.seeked = TRUE;
    return seekto(target(r));
}

void guestwrite(UINT32 address, const void *data, UINT size)
{
#if defined(VQ7_IA32)
    meml_writes(address, data, size);
#else
    memp_writes(address, data, size);
#endif
}

void guestread(UINT32 address, void *data, UINT size)
{
#if defined(VQ7_IA32)
    meml_reads(address, data, size);
#else
    memp_reads(address, data, size);
#endif
}

UINT sectorsize(void)
{
    // N = 2 gives 512 bytes and N = 3 gives 1024.
    return (fdc.N >= 8) ? FDC_BUFSIZE : (128u << fdc.N);
}

// READ and READDIAG move the same data, but a READDIAG that fails midway still returns 00h. VERIFY
// reads without touching guest memory.
enum class XFER { VERIFY, READDIAG, READ, WRITE };

// Verify, read or write BX bytes from CL/DH/DL/CH at ES:BP.
UINT8 transfer(FDDREQ &r, XFER op)
{
    if (!preseek(r)) {
        complete(4);
        return 0xE0;
    }
    fdc.C = CPU_CL;
    fdc.H = CPU_DH;
    fdc.R = CPU_DL;
    fdc.N = CPU_CH;
    // fdc.N has to be set by now, as it selects the table entry. Zero means that the format has no
    // such sector size.
    const UINT16 para = fdfmt_biospara(r.type, r.rpm, 0);
    if (!para) {
        // The seek has already been made and must end with its interrupt; without one the guest
        // gets D0h at once.
        if (r.seeked) {
            complete(2);
        }
        return 0xD0;
    }
    if (op == XFER::WRITE && fdd_diskprotect(r.drive)) {
        complete(8);
        return 0x70;
    }
    const UINT8 eot = (UINT8)para;
    UINT32 address = CPU_ES_BASE + CPU_BP;
    // BX = 0 moves nothing and succeeds, unlike in the hard-disk services, where it means 65536
    // bytes.
    UINT size = CPU_BX;
    const UINT secsize = sectorsize();
    // the status of a failure in the middle of the transfer
    auto failed = [op](void) -> UINT8 {
        switch (op) {
        case XFER::VERIFY:
            complete(5);
            return 0xC0;
        case XFER::READDIAG:
            complete(5);
            return 0x00;
        case XFER::READ:
            complete(5);
            return fddlasterror;
        default:
            complete(6);
            return fddlasterror;
        }
    };
    while (size) {
        // The last piece may be shorter than a sector: 1300 bytes in 1024-byte sectors go as 1024
        // and 276.
        const UINT n = (size < secsize) ? size : secsize;
        if (op == XFER::WRITE) {
            guestread(address, fdc.buf, n);
            if (fdd_write() != SUCCESS) {
                return failed();
            }
        } else {
            if (fdd_read() != SUCCESS) {
                return failed();
            }
            if (op != XFER::VERIFY) {
                guestwrite(address, fdc.buf, n);
            }
        }
        address += n;
        size -= n;
        // With eot = 8, three sectors from R = 7 are 7 and 8 on head 0 and then, with multitrack,
        // 1 on head 1.
        if (fdc.R < eot) {
            fdc.R++;
            continue;
        }
        if (r.multitrack && !(fdc.hd & 1)) {
            // the end of the track on head 0 goes on with head 1
            fdc.hd = 1;
            fdc.H = 1;
            fdc.R = 1;
            // The drive is already on this cylinder; the seek only takes up the new head. If it
            // fails after the last byte has moved, the transfer still counts as done.
            if (!seekto(fdc.treg[fdc_curdrv()])) {
                if (!size) {
                    complete(1);
                    return 0x00;
                }
                return failed();
            }
            continue;
        }
        // A transfer never runs on into the next cylinder. C and R are left pointing at its first
        // sector, and bytes still outstanding make the call fail below.
        fdc.C++;
        fdc.R = 1;
        break;
    }
    if (size) {
        return failed();
    }
    complete(1);
    return (op == XFER::READ || op == XFER::READDIAG) ? fddlasterror : 0x00;
}

UINT8 sense(const FDDREQ &r)
{
    // The answer is a sum of bits: for an unprotected disk with AL = 90h, AH = 84h gives 01h + 08h
    // = 09h, and AH = C4h on a controller with 1.44 MB support gives 0Dh.
    UINT8 s = fdd_diskprotect(r.drive) ? 0x10 : 0x00;
    const UINT8 density = mem[densityaddr(r.type)];
    if (CPU_AL & 0x80) {
        s += 0x01;
    } else {
        if (density & (1 << r.drive)) {
            s += 0x01;
        }
        if (density & (0x10 << r.drive)) {
            s += 0x04;
        }
    }
    if ((CPU_AH & 0x8F) == 0x84 && !(CPU_AL & 0x40)) {
        s += ((CPU_AH & 0x40) && fdc.support144) ? 0x0C : 0x08;
    }
    return s;
}

UINT8 readid(FDDREQ &r)
{
    fdc.mf = CPU_AH & 0x40;
    if (!preseek(r)) {
        complete(4);
        return 0xE0;
    }
    if (fdd_readid() != SUCCESS) {
        // As in transfer, only a seek that was made calls for the interrupt; otherwise the error
        // returns directly.
        if (r.seeked) {
            complete(2);
        }
        return fddlasterror;
    }
    CPU_CH = fdc.N;
    CPU_CL = fdc.C;
    CPU_DH = fdc.H;
    CPU_DL = fdc.R;
    complete(1);
    return 0x00;
}

UINT8 format(FDDREQ &r)
{
    preseek(r);
    if (fdd_diskprotect(r.drive)) {
        return 0x70;
    }
    fdc.d = CPU_DL;
    fdc.N = CPU_CH;
    // The second word of the table entry gives the sectors per track; fdc.N must be set first, as
    // it selects the entry.
    fdc.sc = (UINT8)fdfmt_biospara(r.type, r.rpm, 1);
    if (!fdc.sc) {
        return 0xD0;
    }
    // a format the drive refuses takes no IDs; an image kind that cannot be
    // formatted leaves no error code of its own
    fddlasterror = 0x00;
    if (fdd_formatinit() != SUCCESS) {
        return fddlasterror ? fddlasterror : 0xC0;
    }
    const UINT32 address = CPU_ES_BASE + CPU_BP;
    // The guest supplies four ID bytes a sector at ES:BP, so a track of 8 sectors takes 32 bytes.
    for (UINT i = 0; i < fdc.sc; i++) {
        UINT8 id[4];
        guestread(address + 4 * i, id, sizeof(id));
        fdd_formating(id);
    }
    return 0x00;
}

// Asked only when the drive is not ready: these functions then still end with an interrupt, while
// others, such as sense (04h), just return the status.
BOOL endsininterrupt(UINT8 func)
{
    switch (func) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x05:
    case 0x06:
    case 0x0A:
    case 0x0D:
        return TRUE;
    default:
        return FALSE;
    }
}

// Registers pushed for an expansion-ROM disk BIOS, and its entry.
void romdisk(UINT8 seg)
{
    // DS is pushed first and AX last, so AX lies at SS:BP and DS at BP + 16. The caller's IP, CS
    // and flags follow, with the flags at BP + 22. The values are gathered before the registers
    // are overwritten.
    const UINT16 regs[9] = {CPU_DS, CPU_SI, CPU_DI, CPU_ES, CPU_BP, CPU_DX, CPU_CX, CPU_BX, CPU_AX};
    UINT16 sp = CPU_SP;
    for (UINT16 r : regs) {
        sp -= 2;
        memr_write16(CPU_SS, sp, r);
    }
    CPU_SP = sp;
    CPU_BP = sp;
    CPU_DS = 0;
    CPU_DS_BASE = 0;
    CPU_BX = 0x04B0;
    CPU_AX = (UINT16)(seg << 8);
    // The ROM number is the high byte of its segment: D8h enters at D800:0018. The base has to be
    // set along with CS, as the two are kept separately.
    CPU_CS = (UINT16)(seg << 8);
    CPU_CS_BASE = (UINT32)seg << 12;
    CPU_IP = 0x0018;
}

}  // namespace

void fddbios_equip(UINT8 type, BOOL clear)
{
    // Bits 0-3 hold the drives of the 1 MB interface, bits 12-15 those of the other one, and bits
    // 8-11 the hard disks, which even a clear keeps. With fdc.equip = 3 and type 0, 0100h becomes
    // 3100h.
    UINT16 equip = bios_rd16(0x055C);
    if (clear) {
        equip &= 0x0F00;
    }
    if (type & 1) {
        equip = (UINT16)((equip & ~0x000F) | (fdc.equip & 0x0F));
    } else {
        equip = (UINT16)((equip & ~0xF000) | ((fdc.equip & 0x0F) << 12));
    }
    bios_wr16(0x055C, equip);
}

UINT16 fdfmt_biospara(UINT8 type, BOOL rpm, UINT fmt)
{
    // A far pointer in the work area leads to one table address per drive. In the table each N has
    // 8 bytes: two words for AH bit 6 set, then two for it clear, the second of each pair for
    // formatting. N = 3 with bit 6 set and fmt = 1 reads at table + 26.
    const UINT32 ptr = (type & 2) ? 0x05F8 : 0x05CC;
    const UINT16 off = bios_rd16(ptr);
    const UINT16 seg = bios_rd16(ptr + 2);
    const UINT16 table = memr_read16(seg, (UINT16)((rpm ? 0x2361 : off) + 2 * (CPU_AL & 3)));
    // Larger sector sizes share the last row, so the read stays within the table's 32 bytes.
    const UINT n = (fdc.N < 3) ? fdc.N : 3;
    const UINT16 entry = (UINT16)(table + 8 * n + ((CPU_AH & 0x40) ? 0 : 4) + (fmt ? 2 : 0));
    return memr_read16(seg, entry);
}

UINT8 fdd_operate(UINT8 type, BOOL rpm, BOOL ndensity)
{
    FDDREQ r = {};
    r.type = type;
    r.rpm = rpm;
    r.ndensity = ndensity;
    r.func = CPU_AH & 0x0F;
    r.drive = CPU_AL & 3;
    r.seek = (CPU_AH & 0x10) != 0;
    r.multitrack = (CPU_AH & 0x80) != 0;

    fdc.mf = 0xFF;
    if (rpm && !fdc.support144) {
        return 0x40;
    }
    if ((fdc.chgreg ^ type) & 1) {
        return 0x40;  // the controller is in the other mode
    }
    // Bit 0 has just been found equal, so a request never switches the interface mode by this.
    fdc.chgreg = type;
    fdc.rpm[r.drive] = rpm ? 1 : 0;
    fdc.ctrlfd = (type & 2) ? 2 : 1;

    // Read ID alone keeps fdc.crcn from one call to the next, unless the drive or the head changes
    // below.
    if (r.func != 0x0A) {
        fdc.crcn = 0;
    }
    // Function 03h only updates the equipment word, so it works with the interrupt masked or no
    // disk in the drive.
    if (r.func != 0x03) {
        const UINT8 irqbit = (fdc.ctrlfd == 2) ? 0x08 : 0x04;
        // With its line masked on the second interrupt controller the command could not report its
        // end, so it is refused before anything moves.
        if (pic.pi[1].imr & irqbit) {
            return 0x40;
        }
        if (fdc.us != r.drive) {
            fdc.us = r.drive;
            fdc.crcn = 0;
        }
        // Bit 2 of AL inverts the head in DH: AL = 94h with DH = 0 means head 1.
        const UINT8 head = (CPU_DH ^ (CPU_AL >> 2)) & 1;
        if (fdc.hd != head) {
            fdc.hd = head;
            fdc.crcn = 0;
        }
        if (!fdd_diskready(r.drive)) {
            if (endsininterrupt(r.func)) {
                complete(7);
            }
            // The extended sense adds the same 08h or 0Ch to the not-ready status as sense adds to
            // a good one.
            if ((CPU_AH & 0x8F) == 0x84 && !(CPU_AL & 0x40)) {
                return ((CPU_AH & 0x40) && fdc.support144) ? 0x6C : 0x68;
            }
            return 0x60;
        }
    }
    if (!(CPU_AL & 0x80) && !(mem[densityaddr(type)] & (0x10 << r.drive))) {
        r.ndensity = TRUE;  // 2D media in an 80-track drive
    }

    const UINT8 oldcylinder = fdc.treg[r.drive];
    UINT moved = 0;
    UINT8 status;
    switch (r.func) {
    case 0x00:
        status = 0x00;
        // Without the seek bit function 00h does nothing and raises no interrupt.
        if (r.seek) {
            complete(seekto(target(r)) ? 2 : 4);
        }
        break;
    case 0x01:
        status = transfer(r, XFER::VERIFY);
        break;
    case 0x02:
        status = transfer(r, XFER::READDIAG);
        moved = CPU_BX;
        break;
    case 0x03:
        fddbios_equip(type, FALSE);
        status = 0x00;
        break;
    case 0x04:
        status = sense(r);
        break;
    case 0x05:
        status = transfer(r, XFER::WRITE);
        moved = CPU_BX;
        break;
    case 0x06:
        status = transfer(r, XFER::READ);
        moved = CPU_BX;
        break;
    case 0x07:
        seekto(0);
        complete(2);
        status = 0x00;
        break;
    case 0x0A:
        status = readid(r);
        break;
    case 0x0D:
        status = format(r);
        break;
    case 0x0E: {
        UINT8 &density = mem[densityaddr(type)];
        if (CPU_AH & 0x80) {
            density = (UINT8)((density & 0x0F) | ((CPU_AH & 0x0F) << 4));
        } else {
            density = (UINT8)((density & 0xF0) | (CPU_AH & 0x0F));
        }
        status = 0x00;
        break;
    }
    default:
        status = 0x60;
        break;
    }
    if (fdc.treg[r.drive] != oldcylinder) {
        fddmtr_seek(r.drive, oldcylinder, moved);
    }
    return status;
}

UINT bios0x1b_wait(void)
{
    // IP goes back onto the one-byte trap, so the stub calls again, and the rest of the slice is
    // given up. Time spent here does not count towards the limit below.
    if (fddmtr.busy) {
        CPU_REMAINCLOCK = -1;
        CPU_IP -= 1;
        return 1;
    }
    const UINT unit = fdc_curdrv();
    UINT8 &done = (fdc.chgreg & 1) ? mem[0x055E] : mem[0x055F];
    const UINT8 bit = (fdc.chgreg & 1) ? (UINT8)(1 << unit) : (UINT8)(0x10 << unit);
    // the wait gives up after three seconds of guest time in every mode
    if (!(done & bit) && waitclock <= 3 * pccore_realclock64()) {
        CPU_REMAINCLOCK -= 1000;
        waitclock += 1000;
        CPU_IP -= 1;
        return 1;
    }
    // Bit and count are cleared after a timeout too, so that the next request starts its wait
    // afresh.
    done &= ~bit;
    waitclock = 0;
    return 0;
}

void bios0x1b(void)
{
    const UINT8 da = CPU_AL;
    // The work area has one byte for each high nibble of AL, A0h using 04BAh. A nonzero one hands
    // the call to that ROM, and neither AH nor the flags are written here.
    const UINT8 rom = mem[0x04B0 + (da >> 4)];
    if (rom) {
        romdisk(rom);
        return;
    }
    UINT8 status;
    switch (da & 0xF0) {
    case 0x10:
        status = fdd_operate(1, FALSE, FALSE);
        break;
    case 0x30:
    case 0xB0:
        status = fdd_operate(3, TRUE, FALSE);
        break;
    case 0x50:
        status = fdd_operate(0, FALSE, TRUE);
        break;
    case 0x70:
        status = fdd_operate(0, FALSE, FALSE);
        break;
    case 0x90:
        status = fdd_operate(3, FALSE, FALSE);
        break;
    case 0xF0:
        status = fdd_operate(2, FALSE, FALSE);
        break;
    case 0x00:
    case 0x80:
        status = sasibios_operate();
        break;
    case 0x20:
    case 0xA0:
        status = scsibios_operate();
        break;
    case 0xC0:
        scsicmd_bios();
        return;
    default:
        status = 0x40;
        break;
    }
    CPU_AH = status;
    // The stub's IRET pops IP, CS and flags, so changing the live carry would have no effect.
    // Statuses below 20h count as success: 10h from sense clears carry, 70h sets it.
    UINT8 flags = memr_read8(CPU_SS, (UINT16)(CPU_SP + 4));
    if (status >= 0x20) {
        flags |= C_FLAG;
    } else {
        flags &= ~C_FLAG;
    }
    memr_write8(CPU_SS, (UINT16)(CPU_SP + 4), flags);
}
