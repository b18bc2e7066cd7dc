// IDE interface: the ATA commands of hard disks and CD-ROM drives and the
// sector transfers through the data port.
#include <array>

#include "cbus/atapicmd.h"
#include "cbus/ideio_local.h"
#include "nevent.h"

namespace {

// Runs ATA commands through a 256-entry table in which codes without a row abort. Sector reads and
// writes share cmd_transfer, which sets the address form and block size and starts the first
// sector; ideio_readend and ideio_writeend carry on each time the data port has used up the
// buffer. Between sectors incsec moves the address and countdown the count, both in the task file
// where the guest can read them. With wait clocks configured, the drive shows BSY until a delayed
// event completes the step. Packet commands use the same buffer and then pass to the ATAPI
// functions.
constexpr SINT32 FLUSH_CLOCKS = 20000;

// ---- sector address ----

FILEPOS getcursec(IDEDRV drv) {
    if (drv->lba48mode) {
        FILEPOS pos = 0;
        for (int i = 5; i >= 0; i--) {
            pos = (pos << 8) | drv->lba48[i];
        }
        return pos;
    }
    if (drv->dr & 0x40) {
        // The head holds bits 24-27: hd 1, cy 0203h and sn 04h give sector 01020304h.
        return (static_cast<FILEPOS>(drv->hd & 0x0f) << 24) | (static_cast<FILEPOS>(drv->cy) << 8) | drv->sn;
    }
    // Sector numbers start at 1, hence the final minus 1. With 17 sectors and 8 surfaces, cylinder
    // 2, head 3, sector 5 is 17 * (3 + 2 * 8) + 5 - 1 = 327.
    return static_cast<FILEPOS>(drv->sectors) * (drv->hd + static_cast<FILEPOS>(drv->cy) * drv->surfaces) + drv->sn -
           1;
}

void incsec(IDEDRV drv) {
    if (drv->lba48mode || (drv->dr & 0x40)) {
        // Adds one with carry: a byte that wraps to 0 passes the carry on, any other ends the
        // loop. The 28-bit registers below count along, so both copies of the address move
        // together.
        for (int i = 0; i < 6; i++) {
            if (++drv->lba48[i] != 0) {
                break;
            }
        }
        if (++drv->sn == 0 && ++drv->cy == 0) {
            drv->hd = (drv->hd + 1) & 0x0f;
        }
        return;
    }
    drv->sn++;
    // The test for 0 is needed with 255 sectors per track: 255 + 1 wraps to 0, which is never
    // greater than the limit.
    if (drv->sn == 0 || drv->sn > drv->sectors) {
        drv->sn = 1;
        drv->hd++;
        if (drv->hd >= drv->surfaces) {
            drv->hd = 0;
            drv->cy++;
        }
    }
}

// Counts a finished sector; TRUE while more follow.
bool countdown(IDEDRV drv) {
    // Testing the old value makes a count of 0 mean the maximum: 0 becomes FFh and the transfer
    // goes on, for 256 sectors in all, or 65536 in 48-bit mode.
    if (drv->lba48mode) {
        const UINT16 was = drv->lba48sc;
        drv->lba48sc = static_cast<UINT16>(was - 1);
        drv->sc = static_cast<UINT8>(drv->lba48sc);
        return was != 1;
    }
    const UINT8 was = drv->sc;
    drv->sc = static_cast<UINT8>(was - 1);
    return was != 1;
}

// A 48-bit address beyond the disk is refused as a missing sector; the
// other forms cannot reach past 2^28 and get the unit's range check.
bool beyonddisk(IDEDRV drv, FILEPOS pos) {
    SXSIDEV sxsi = ideio_sxsi(drv);
    return drv->lba48mode && (sxsi == nullptr || pos >= sxsi->totals);
}

// A completion delayed by wait clocks (or now when wait is 0).
void delayed(IDEDRV drv, UINT32 wait, NEVENTCB proc) {
    if (!(drv->ctrl & IDECTRL_NIEN)) {
        ideio.bank[0] = static_cast<UINT8>(0x80 + ideio_channel(drv));
    }
    // The event takes a signed count, so larger waits are capped to keep them from turning
    // negative. It is set even with nIEN, because the callback also has to change the status.
    nevent_set(NEVENT_SASIIO, static_cast<SINT32>((wait > 0x7fffffffu) ? 0x7fffffffu : wait), proc,
               NEVENT_ABSOLUTE);
}

void readsec(IDEDRV drv) {
    if (drv->device != IDETYPE_HDD) {
        ideio_abort(drv);
        return;
    }
    const FILEPOS pos = getcursec(drv);
    if (beyonddisk(drv, pos)) {
        ideio_error(drv, IDEERR_IDNF);
        return;
    }
    if (sxsi_read(ideio_unit(drv), pos, drv->buf, 512) != 0x00) {
        ideio_abort(drv);
        return;
    }
    drv->bufdir = IDEDIR_IN;
    drv->bufsize = 512;
    drv->buftc = IDETC_TRANSFEREND;
    drv->bufpos = 0;
    drv->status = IDESTAT_DRDY | IDESTAT_DSC | IDESTAT_DRQ;
    drv->error = 0;
    // A read interrupts at the start of each block. With multhr 4 that is at sectors 1, 5 and 9;
    // with multhr 1 the counter returns to 0 each time and every sector interrupts.
    if (drv->mulcnt == 0) {
        if (ideio.rwait == 0) {
            ideio_intr(drv);
        } else {
            // The sector is already in the buffer, but without DRQ the data port will not hand it
            // out until ideioint sets that bit.
            drv->status = IDESTAT_BSY | IDESTAT_DRDY | IDESTAT_DSC;
            delayed(drv, ideio.rwait, ideioint);
        }
    }
    if (++drv->mulcnt >= drv->multhr) {
        drv->mulcnt = 0;
    }
}

// Raises no interrupt itself: for the first sector of a write the guest finds DRQ in the status.
// The size set here is also the length ideio_writeend writes to the disk.
void writeready(IDEDRV drv) {
    drv->bufdir = IDEDIR_OUT;
    drv->buftc = IDETC_TRANSFEREND;
    drv->bufpos = 0;
    drv->bufsize = 512;
    drv->status = IDESTAT_DRDY | IDESTAT_DSC | IDESTAT_DRQ;
    drv->error = 0;
}

// The next sector of a write; an interrupt asks for each further block.
void writesec(IDEDRV drv) {
    writeready(drv);
    // Counted before the test, unlike in readsec, so the interrupt follows a full block. With
    // multhr 4 the calls after sectors 1 to 3 stay silent and the one after sector 4 interrupts.
    if (++drv->mulcnt >= drv->multhr) {
        drv->mulcnt = 0;
    }
    if (drv->mulcnt == 0) {
        if (ideio.wwait == 0) {
            ideio_intr(drv);
        } else {
            // Replaces the status from writeready, so the port takes no data until ideioint brings
            // DRQ back.
            drv->status = IDESTAT_BSY | IDESTAT_DRDY | IDESTAT_DSC;
            delayed(drv, ideio.wwait, ideioint);
        }
    }
}

// ---- commands ----

typedef void (*CMDFN)(IDEDEV dev, IDEDRV drv, UINT8 cmd);

bool ishdd(IDEDRV drv) {
    return drv->device == IDETYPE_HDD;
}

bool iscd(IDEDRV drv) {
    return drv->device == IDETYPE_CDROM;
}

bool hasslave(IDEDEV dev) {
    return dev->drv[1].device != IDETYPE_NONE;
}

void intrunlessbusy(IDEDRV drv) {
    if (!(drv->status & IDESTAT_BSY)) {
        ideio_intr(drv);
    }
}

void cmd_abort(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    ideio_abort(drv);
}

void cmd_nop(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
}

void cmd_devicereset(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    // 81h is reported by drive 0 when the channel has no second drive; otherwise the code is 01h.
    const UINT8 error = (drv == &dev->drv[0] && !hasslave(dev)) ? 0x81 : 0x01;
    if (iscd(drv)) {
        ideio_atapisig(drv);
        drv->status = 0x00;
    } else {
        ideio_hddsig(drv);
        drv->status = IDESTAT_DRDY | IDESTAT_DSC;
    }
    drv->error = error;
    ideio_intr(drv);
}

void cmd_recalibrate(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!ishdd(drv)) {
        ideio_abort(drv);
        return;
    }
    drv->cy = 0;
    for (int i = 0; i < 6; i++) {
        drv->lba48[i] = 0;
    }
    drv->status = IDESTAT_DRDY | IDESTAT_DSC;
    drv->error = 0;
    ideio_intr(drv);
}

bool ismulticmd(UINT8 cmd) {
    return cmd == 0x29 || cmd == 0x39 || cmd == 0xc4 || cmd == 0xc5;
}

bool isextcmd(UINT8 cmd) {
    return cmd == 0x24 || cmd == 0x29 || cmd == 0x34 || cmd == 0x39;
}

bool isreadcmd(UINT8 cmd) {
    return cmd == 0x20 || cmd == 0x21 || cmd == 0x24 || cmd == 0x29 || cmd == 0xc4;
}

bool iswritecmd(UINT8 cmd) {
    return cmd == 0x30 || cmd == 0x31 || cmd == 0x34 || cmd == 0x39 || cmd == 0xc5;
}

// READ/WRITE SECTORS and MULTIPLE, 28- and 48-bit: the first sector is read
// now, or the buffer made ready for the first one written.
void cmd_transfer(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!ishdd(drv)) {
        ideio_abort(drv);
        return;
    }
    const UINT8 multhr = ismulticmd(cmd) ? drv->mulmode : 1;
    drv->mulcnt = 0;
    // A block size of 0 is taken as 1, so the single-sector path applies.
    drv->multhr = multhr ? multhr : 1;
    // Stays set over all sectors of the transfer, as getcursec, incsec and countdown depend on it.
    // The end of the transfer or ideio_error clears it.
    drv->lba48mode = isextcmd(cmd) ? 1 : 0;
    if (isreadcmd(cmd)) {
        readsec(drv);
    } else {
        writeready(drv);
    }
}

FILELEN unittotals(IDEDRV drv) {
    SXSIDEV sxsi = ideio_sxsi(drv);
    return (sxsi != nullptr) ? sxsi->totals : 0;
}

void cmd_nativemaxext(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    const UINT64 n = static_cast<UINT64>(unittotals(drv));
    // Bit 7 of the control register chooses which half of the value is shown. For 01234567h the
    // low half gives sn 67h and cy 2345h, the high half sn 01h and cy 0.
    if (drv->ctrl & 0x80) {
        drv->sn = static_cast<UINT8>(n >> 24);
        drv->cy = 0;
    } else {
        drv->sn = static_cast<UINT8>(n);
        drv->cy = static_cast<UINT16>(n >> 8);
    }
    intrunlessbusy(drv);
}

void cmd_nativemax(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    const UINT64 n = static_cast<UINT64>(unittotals(drv));
    drv->sn = static_cast<UINT8>(n);
    drv->cy = static_cast<UINT16>(n >> 8);
    drv->hd = static_cast<UINT8>((drv->hd & 0xf0) | ((n >> 24) & 0x0f));
    intrunlessbusy(drv);
}

void cmd_verify(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    drv->status &= ~IDESTAT_BSY;
    ideio_intr(drv);
}

void cmd_diagnostic(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    // Sets the signature on both drives whichever is selected, and an absent drive gets error 00h
    // instead of 01h.
    for (_IDEDRV &d : dev->drv) {
        if (d.device == IDETYPE_CDROM) {
            ideio_atapisig(&d);
            d.status = 0x00;
        } else {
            ideio_hddsig(&d);
            d.status = IDESTAT_DRDY | IDESTAT_DSC;
        }
        d.error = (d.device != IDETYPE_NONE) ? 0x01 : 0x00;
    }
    if (!hasslave(dev)) {
        // With no second drive, bit 7 is added to drive 0's code, so a present drive 0 reads 81h.
        dev->drv[0].error += 0x80;
    }
}

void cmd_initparams(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!ishdd(drv)) {
        ideio_abort(drv);
        return;
    }
    // The head field holds the highest head number, so 7 means 8 surfaces. These two values
    // replace the image's geometry in later cylinder, head and sector addressing until the drive
    // is set up again.
    drv->surfaces = static_cast<UINT8>(drv->hd + 1);
    drv->sectors = drv->sc;
    drv->status = static_cast<UINT8>((drv->status & 0x56) | IDESTAT_DRDY);
    ideio_intr(drv);
}

void cmd_packet(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!iscd(drv)) {
        ideio_abort(drv);
        return;
    }
    // DRQ with direction OUT opens the data port for the 12-byte packet. Once six words are in,
    // ideio_writeend sees command A0h and calls atapicmd_a0.
    drv->status = static_cast<UINT8>((drv->status & 0x06) | IDESTAT_DRDY | IDESTAT_DSC | IDESTAT_DRQ);
    // CD set and IO clear tell the host that the drive is waiting for a command, not data.
    drv->sc = static_cast<UINT8>((drv->sc & 0xf8) | IDEINTR_CD);
    drv->error = 0;
    drv->bufpos = 0;
    drv->bufsize = 12;
    drv->bufdir = IDEDIR_OUT;
    drv->buftc = IDETC_TRANSFEREND;
}

void identify(IDEDRV drv) {
    if (ideio_setidentify(drv) != SUCCESS) {
        ideio_abort(drv);
        return;
    }
    drv->status = IDESTAT_DRDY | IDESTAT_DSC | IDESTAT_DRQ;
    drv->error = 0;
    ideio_intr(drv);
}

void cmd_identifypacket(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!iscd(drv)) {
        ideio_abort(drv);
        return;
    }
    identify(drv);
}

void cmd_identify(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (iscd(drv)) {
        // The command fails on a CD-ROM drive but leaves the ATAPI signature in the task file,
        // which ideio_abort does not touch, so the host can tell what it is and use A1h.
        ideio_atapisig(drv);
        ideio_abort(drv);
        return;
    }
    identify(drv);
}

void cmd_setmulti(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!ishdd(drv)) {
        ideio_abort(drv);
        return;
    }
    // Only powers of two from 2 to 128 are taken; any other count, 0 and 1 included, aborts and
    // leaves the former block size in force.
    switch (drv->sc) {
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
        case 64:
        case 128:
            drv->mulmode = drv->sc;
            break;
        default:
            ideio_abort(drv);
            break;
    }
}

void cmd_medialock(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!iscd(drv)) {
        ideio_abort(drv);
        return;
    }
    drv->status = static_cast<UINT8>((drv->status & 0x16) | IDESTAT_DRDY);
    ideio_intr(drv);
}

void cmd_standby(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    intrunlessbusy(drv);
}

void cmd_idle(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!(drv->status & IDESTAT_DRDY)) {
        ideio_abort(drv);
        return;
    }
    drv->status = IDESTAT_DRDY | IDESTAT_DSC;
    drv->error = 0;
    ideio_intr(drv);
}

void cmd_checkpower(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    // FFh is the ATA code for a drive that is active or idle, not in standby.
    drv->sc = 0xff;
    drv->status &= ~IDESTAT_BSY;
    ideio_intr(drv);
}

// With nIEN set the completion still comes, only without the interrupt.
void cmd_flush(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    // A drive that is already busy gets no second event. Otherwise BSY stays up for FLUSH_CLOCKS
    // until ideioint2 clears it.
    if (!(drv->status & IDESTAT_BSY)) {
        drv->status = IDESTAT_BSY | IDESTAT_DRDY;
        delayed(drv, FLUSH_CLOCKS, ideioint2);
    }
    drv->error = 0;
}

void cmd_setfeatures(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    if (!ishdd(drv)) {
        ideio_abort(drv);
        return;
    }
    // The subcommand comes from wp, written through port 642h; values other than these three
    // abort.
    switch (drv->wp) {
        case 0x02:
        case 0x03:
        case 0x82:
            drv->status = IDESTAT_DRDY | IDESTAT_DSC | IDESTAT_DRQ;
            drv->error = 0;
            ideio_intr(drv);
            break;
        default:
            ideio_abort(drv);
            break;
    }
}

// One handler for the codes first to last, both included.
struct CMDROW {
    UINT8 first;
    UINT8 last;
    CMDFN fn;
};

constexpr CMDROW cmdrows[] = {
    {0x00, 0x00, cmd_nop},
    {0x08, 0x08, cmd_devicereset},
    {0x10, 0x1f, cmd_recalibrate},
    {0x20, 0x21, cmd_transfer},
    {0x24, 0x24, cmd_transfer},
    {0x27, 0x27, cmd_nativemaxext},
    {0x29, 0x29, cmd_transfer},
    {0x30, 0x31, cmd_transfer},
    {0x34, 0x34, cmd_transfer},
    {0x39, 0x39, cmd_transfer},
    {0x40, 0x42, cmd_verify},
    {0x90, 0x90, cmd_diagnostic},
    {0x91, 0x91, cmd_initparams},
    {0xa0, 0xa0, cmd_packet},
    {0xa1, 0xa1, cmd_identifypacket},
    {0xc4, 0xc4, cmd_transfer},
    {0xc5, 0xc5, cmd_transfer},
    {0xc6, 0xc6, cmd_setmulti},
    {0xde, 0xdf, cmd_medialock},
    {0xe0, 0xe0, cmd_standby},
    {0xe1, 0xe1, cmd_idle},
    {0xe5, 0xe5, cmd_checkpower},
    {0xe7, 0xe7, cmd_flush},
    {0xea, 0xea, cmd_flush},
    {0xec, 0xec, cmd_identify},
    {0xef, 0xef, cmd_setfeatures},
    {0xf8, 0xf8, cmd_nativemax},
};

constexpr std::array<CMDFN, 256> makecmdtable(void) {
    std::array<CMDFN, 256> t{};
    // Filled with cmd_abort first, so that the rows only have to name the codes that are handled
    // and no entry stays null.
    for (auto &f : t) {
        f = cmd_abort;
    }
    for (const CMDROW &r : cmdrows) {
        // The counter is wider than the 8-bit codes, so a row ending at FFh would still end the
        // loop.
        for (UINT c = r.first; c <= r.last; c++) {
            t[c] = r.fn;
        }
    }
    return t;
}

constexpr std::array<CMDFN, 256> cmdtable = makecmdtable();

}  // namespace

void ideio_command(IDEDEV dev, IDEDRV drv, UINT8 cmd) {
    cmdtable[cmd](dev, drv, cmd);
}

void ideio_readend(IDEDRV drv) {
    if (isreadcmd(drv->cmd)) {
        // Address and count move on only after the host has taken the sector. If the next read
        // fails, the task file therefore points at the failing sector.
        incsec(drv);
        if (countdown(drv)) {
            readsec(drv);
        } else {
            drv->lba48mode = 0;
        }
        return;
    }
    if (drv->cmd == 0xa0 && !(drv->status & IDESTAT_BSY)) {
        // More data of a packet read may follow, and atapi_dataread decides that. Otherwise the
        // command is finished: IO and CD together in sc announce the status phase, and an
        // interrupt reports it.
        if (drv->buftc == IDETC_ATAPIREAD) {
            atapi_dataread(drv);
            return;
        }
        drv->status = static_cast<UINT8>((drv->status & 0x66) | IDESTAT_DRDY | IDESTAT_DSC);
        drv->error = 0;
        drv->sc = IDEINTR_IO | IDEINTR_CD;
        ideio_intr(drv);
    }
}

void ideio_writeend(IDEDRV drv) {
    if (iswritecmd(drv->cmd)) {
        drv->status = static_cast<UINT8>((drv->status & 0x77) | IDESTAT_BSY);
        const FILEPOS pos = getcursec(drv);
        if (beyonddisk(drv, pos)) {
            ideio_error(drv, IDEERR_IDNF);
            return;
        }
        // The address is advanced only after a successful write, so an abort leaves the failing
        // sector in the task file.
        if (drv->device != IDETYPE_HDD || sxsi_write(ideio_unit(drv), pos, drv->buf, drv->bufsize) != 0x00) {
            ideio_abort(drv);
            return;
        }
        incsec(drv);
        if (countdown(drv)) {
            writesec(drv);
            return;
        }
        if (drv->lba48mode) {
            drv->sc = 0;
            drv->lba48mode = 0;
        }
        // The last sector also ends with an interrupt. Without wait clocks BSY is cleared here;
        // with them it stays set until ideioint2 clears it.
        if (ideio.wwait == 0) {
            drv->status &= ~IDESTAT_BSY;
            ideio_intr(drv);
        } else {
            delayed(drv, ideio.wwait, ideioint2);
        }
        return;
    }
    if (drv->cmd == 0xa0) {
        atapicmd_a0(drv);
    }
}
