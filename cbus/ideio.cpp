// IDE interface: the record, reset and bind, the bank and task-file ports,
// the data port and the delayed completions.
#include "cbus/ideio.h"

#include <cstring>

#include "bios/biosmem.h"
#include "cbus/atapicmd.h"
#include "cbus/ideio_local.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "sound/sound.h"
#include "x/fileaccess.h"

// Holds the state of two IDE channels with two drives each and serves the guest's port accesses to
// it. Bank register 1 picks the channel and the channel's drivesel picks the drive, so most port
// handlers start with ideio_getdev or ideio_getdrv. A write to 64Eh passes the selected drive to
// ideio_command; sector data then moves through ideio_r16 and ideio_w16, which call ideio_readend
// or ideio_writeend once the buffer is used up. Reset builds the drive records before bind
// attaches the ports. Delayed completions arrive in ideioint and ideioint2, which act on the
// channel selected at that moment.
IDEIO ideio;

namespace {

constexpr UINT IDE_IRQ = 9;
constexpr UINT ROMSIZE = 0x2000;
// The IDE BIOS must lie in the D0000h-DFFFFh window whose pages ram_d0 maps.
constexpr UINT ROMWINDOW_FIRST = 0xd0;
constexpr UINT ROMWINDOW_LAST = 0xde;
constexpr const char *romnames[] = {"ide.rom", "d8000.rom", "bank3.bin", "bios9821.rom"};

// Bit 1 of the unit number is the channel and bit 0 the drive, so unit 2 is dev[1].drv[0]. The
// masks keep the index inside the arrays for larger numbers too.
inline IDEDRV drvat(UINT unit) {
    return &ideio.dev[(unit >> 1) & 1].drv[unit & 1];
}

inline UINT8 devtypeof(UINT8 unit) {
    return sxsi_getdevtype(unit);
}

// Units 0 and 1 not CD, unit 2 CD, unit 3 not CD: the layout of the
// machines whose BIOS knows one CD-ROM drive.
bool compatlayout(void) {
    return devtypeof(0) != SXSIDEV_CDROM && devtypeof(1) != SXSIDEV_CDROM && devtypeof(2) == SXSIDEV_CDROM &&
           devtypeof(3) != SXSIDEV_CDROM;
}

// The configured type and the attached image must agree, or the drive becomes IDETYPE_NONE, which
// ideio_getdrv treats as absent. A hard disk must also be ready, while a CD-ROM drive exists
// without a medium.
void devinit(const VQ7CFG *cfg, UINT unit) {
    IDEDRV drv = drvat(unit);
    memset(drv, 0, sizeof(*drv));
    drv->sxsidrv = static_cast<UINT8>(unit);
    SXSIDEV sxsi = sxsi_getptr(static_cast<UINT8>(unit));
    const UINT8 type = cfg->idetype[unit];
    if (type == SXSIDEV_HDD && sxsi != nullptr && sxsi->devtype == SXSIDEV_HDD && (sxsi->flag & SXSIFLAG_READY)) {
        drv->device = IDETYPE_HDD;
        drv->status = IDESTAT_DRDY | IDESTAT_DSC;
        drv->error = 0x01;
        drv->surfaces = sxsi->surfaces;
        drv->sectors = sxsi->sectors;
        // Block size in sectors for the MULTIPLE commands until the guest sets another; 128 is
        // also the largest value cmd_setmulti accepts.
        drv->mulmode = 128;
    } else if (type == SXSIDEV_CDROM && sxsi != nullptr && sxsi->devtype == SXSIDEV_CDROM) {
        drv->device = IDETYPE_CDROM;
        drv->status = 0x00;
        drv->error = 0x00;
        // The low bits follow the medium; ideio_notify changes them later when a disc goes or
        // comes.
        drv->media = (sxsi->flag & SXSIFLAG_READY) ? 0x83 : 0x80;
        ideio_atapisig(drv);
        drv->daflag = IDEDA_NOSTATUS;
        drv->damsfbcd = 0;
    } else {
        drv->device = IDETYPE_NONE;
        drv->status = IDESTAT_ERR;
        drv->error = IDEERR_TR0;
    }
}

// Builds the byte at 05BAh with one bit per unit. In the compatible layout only hard disks count,
// so the CD-ROM on unit 2 leaves bit 2 clear; otherwise anything attached counts. A disk on unit 0
// and a drive on unit 3 alone give 01h | 08h = 09h.
void setworkarea(void) {
    UINT8 v = 0;
    if (compatlayout()) {
        for (UINT8 n = 0; n < 4; n++) {
            if (devtypeof(n) == SXSIDEV_HDD) {
                v |= static_cast<UINT8>(1 << n);
            }
        }
    } else {
        if (devtypeof(0) != SXSIDEV_NC) {
            v |= 0x01;
        }
        if (devtypeof(1) != SXSIDEV_NC) {
            v |= 0x02;
        }
        const bool u2 = devtypeof(2) != SXSIDEV_NC;
        const bool u3 = devtypeof(3) != SXSIDEV_NC;
        if (u2 && u3) {
            v |= 0x0c;
        } else if (u2) {
            v |= 0x04;
        } else if (u3) {
            v |= 0x08;
        }
    }
    bios_wr8(0x05ba, v);
}

// With AIDEBIOS only disks of the geometry the IDE BIOS knows take it.
bool biosgeometry(const VQ7CFG *cfg) {
    if (!cfg->autoidebios) {
        return true;
    }
    // Units without a ready hard disk are skipped, so a machine with none passes; a single ready
    // disk that is not 8 surfaces by 17 sectors refuses the BIOS.
    for (UINT8 n = 0; n < 4; n++) {
        SXSIDEV sxsi = sxsi_getptr(n);
        if (cfg->idetype[n] != SXSIDEV_HDD || sxsi == nullptr || sxsi->devtype != SXSIDEV_HDD ||
            !(sxsi->flag & SXSIFLAG_READY)) {
            continue;
        }
        if (sxsi->sectors != 17 || sxsi->surfaces != 8) {
            return false;
        }
    }
    return true;
}

// Tries the names in order and stops at the first one that opens; later names count only when the
// earlier ones cannot be opened. The BIOS is marked present only after a full 8 KB read.
void loadbios(const VQ7CFG *cfg) {
    const UINT page = cfg->idebaddr;
    if (page == 0 || !cfg->idebios || !cfg->usebios || !biosgeometry(cfg)) {
        return;
    }
    // The ROM covers two 4 KB pages, so DEh is the last start that still ends inside the window.
    // It also keeps both page bits within the 16-bit mask below.
    if (page < ROMWINDOW_FIRST || page > ROMWINDOW_LAST) {
        return;
    }
    for (const char *name : romnames) {
        char path[MAX_PATH];
        getbiospath(path, name, sizeof(path));
        FILEH fh = file_open_rb(path);
        if (fh == nullptr) {
            continue;
        }
        UINT8 rom[ROMSIZE];
        const UINT got = file_read(fh, rom, sizeof(rom));
        file_close(fh);
        const UINT32 address = static_cast<UINT32>(page) << 12;
        memcpy(mem + address, rom, got);
        if (got == sizeof(rom)) {
            ideio.bios = IDETC_BIOS;
            file_cpyname(ideio.biosname, name, sizeof(ideio.biosname));
            // One bit stands for each 4 KB page from D0h. For page D8h the ROM lies at D8000h, bit
            // is 8 and the mask clears 0300h, the bits of pages D8h and D9h.
            const UINT bit = page - ROMWINDOW_FIRST;
            CPU_RAM_D0 &= static_cast<UINT16>(~(3u << bit));
        }
        return;
    }
}

// The pending 05BBh value moves to 05BAh at every bank write.
void movebankbyte(void) {
    // Zero means that nothing is pending, and clearing 05BBh afterwards makes each value move just
    // once.
    const UINT8 v = bios_rd8(0x05bb);
    if (v) {
        bios_wr8(0x05ba, v);
        bios_wr8(0x05bb, 0);
    }
}

bool hasdevice(const _IDEDEV &dev) {
    return dev.drv[0].device != IDETYPE_NONE || dev.drv[1].device != IDETYPE_NONE;
}

// ---- ports ----

void ideio_o430(UINT port, UINT8 dat) {
    // Port 430h gives index 0 and 432h index 1. A value with bit 7 set leaves the bank alone but
    // still triggers the move of the pending byte.
    if (!(dat & 0x80)) {
        ideio.bank[(port >> 1) & 1] = dat & 0x71;
    }
    movebankbyte();
}

// The value is worked out anew on each read and stored over whatever ideio_intr left in bank 0.
// Bit 6 tells that the selected channel has a second drive. With no IDE channel selected, only bit
// 7 is dropped.
UINT8 ideio_i430(UINT port) {
    IDEDEV dev = ideio_getdev();
    if (dev == nullptr) {
        ideio.bank[0] &= 0x7f;
        return ideio.bank[0];
    }
    UINT8 ret = compatlayout() ? 0x00 : 0x01;
    if (dev->drv[1].device != IDETYPE_NONE) {
        ret |= 0x40;
    }
    ideio.bank[0] = ret;
    return ret;
}

UINT8 ideio_i432(UINT port) {
    ideio.bank[1] &= 0x7f;
    return ideio.bank[1];
}

UINT8 ideio_i433(UINT port) {
    return ((ideio.bank[1] & 1) && hasdevice(ideio.dev[1])) ? 0x02 : 0x00;
}

UINT8 ideio_i435(UINT port) {
    return 0x00;
}

void ideio_o642(UINT port, UINT8 dat) {
    IDEDRV drv = ideio_getdrv();
    if (drv) {
        drv->wp = dat;
    }
}

void ideio_o644(UINT port, UINT8 dat) {
    IDEDRV drv = ideio_getdrv();
    if (drv) {
        drv->sc = dat;
        // The 16-bit count takes two writes, high byte first: 01h then 00h gives 0100h, 256
        // sectors, while sc keeps just the last byte.
        drv->lba48sc = static_cast<UINT16>((drv->lba48sc << 8) | dat);
    }
}

void ideio_o646(UINT port, UINT8 dat) {
    IDEDRV drv = ideio_getdrv();
    if (drv) {
        drv->sn = dat;
        // The earlier byte moves up before the new one replaces it, so a 48-bit address is written
        // high half first. Writing 12h then 34h puts 12h in bits 24-31 and 34h in bits 0-7. The
        // two cylinder ports work the same way.
        drv->lba48[3] = drv->lba48[0];
        drv->lba48[0] = dat;
    }
}

void ideio_o648(UINT port, UINT8 dat) {
    IDEDRV drv = ideio_getdrv();
    if (drv) {
        drv->cy = static_cast<UINT16>((drv->cy & 0xff00) | dat);
        drv->lba48[4] = drv->lba48[1];
        drv->lba48[1] = dat;
    }
}

void ideio_o64a(UINT port, UINT8 dat) {
    IDEDRV drv = ideio_getdrv();
    if (drv) {
        drv->cy = static_cast<UINT16>((drv->cy & 0x00ff) | (dat << 8));
        drv->lba48[5] = drv->lba48[2];
        drv->lba48[2] = dat;
    }
}

void ideio_o64c(UINT port, UINT8 dat) {
    IDEDEV dev = ideio_getdev();
    if (dev) {
        // Uses the channel rather than ideio_getdrv, so that an absent drive can be selected and
        // the guest can switch back again. The head and mode bits go to the newly selected drive
        // only.
        dev->drivesel = (dat >> 4) & 1;
        IDEDRV drv = &dev->drv[dev->drivesel];
        drv->dr = dat & 0xf0;
        drv->hd = dat & 0x0f;
    }
}

void ideio_o64e(UINT port, UINT8 dat) {
    IDEDEV dev = ideio_getdev();
    if (dev == nullptr) {
        return;
    }
    IDEDRV drv = &dev->drv[dev->drivesel & 1];
    // Kept for the whole transfer: ideio_readend and ideio_writeend look at it to decide how to go
    // on.
    drv->cmd = dat;
    // An absent drive ignores commands except 90h, the diagnostic, which reports on both drives of
    // the channel.
    if (drv->device == IDETYPE_NONE && dat != 0x90) {
        return;
    }
    ideio_command(dev, drv, dat);
}

void ideio_o74c(UINT port, UINT8 dat) {
    IDEDEV dev = ideio_getdev();
    if (dev == nullptr) {
        return;
    }
    // The control register is shared, so both drives take the value. Only a change of SRST acts:
    // setting it clears status and error, and releasing it puts the signature in the task file.
    // Writing the same SRST state again resets nothing.
    for (_IDEDRV &drv : dev->drv) {
        const UINT8 old = drv.ctrl;
        drv.ctrl = dat;
        if (!((old ^ dat) & IDECTRL_SRST)) {
            continue;
        }
        if (dat & IDECTRL_SRST) {
            drv.status = 0x00;
            drv.error = 0x00;
        } else if (drv.device == IDETYPE_CDROM) {
            ideio_atapisig(&drv);
            drv.status = IDESTAT_DRDY | IDESTAT_DSC | IDESTAT_ERR;
            drv.error = 0x01;
        } else {
            ideio_hddsig(&drv);
            drv.status = IDESTAT_DRDY | IDESTAT_DSC;
            if (drv.device == IDETYPE_HDD) {
                drv.error = 0x01;
            }
        }
    }
}

UINT8 ideio_i642(UINT port) {
    IDEDRV drv = ideio_getdrv();
    if (drv == nullptr) {
        return 0xff;
    }
    // Reading the error register also drops ERR from the status, so a handler has to read the
    // status first if it wants to see that bit.
    drv->status &= ~IDESTAT_ERR;
    return drv->error;
}

UINT8 ideio_i644(UINT port) {
    IDEDRV drv = ideio_getdrv();
    return drv ? drv->sc : 0xff;
}

UINT8 ideio_i646(UINT port) {
    IDEDRV drv = ideio_getdrv();
    return drv ? drv->sn : 0xff;
}

UINT8 ideio_i648(UINT port) {
    IDEDRV drv = ideio_getdrv();
    return drv ? static_cast<UINT8>(drv->cy) : 0xff;
}

UINT8 ideio_i64a(UINT port) {
    IDEDRV drv = ideio_getdrv();
    return drv ? static_cast<UINT8>(drv->cy >> 8) : 0xff;
}

UINT8 ideio_i64c(UINT port) {
    IDEDRV drv = ideio_getdrv();
    return drv ? static_cast<UINT8>(drv->dr | drv->hd) : 0xff;
}

UINT8 ideio_i64e(UINT port) {
    IDEDRV drv = ideio_getdrv();
    if (drv == nullptr) {
        return 0xff;
    }
    // Reading the status here acknowledges IRQ 9. Port 74Ch returns the same byte without doing
    // so, which lets a guest poll with the interrupt still pending.
    if (!(drv->ctrl & IDECTRL_NIEN)) {
        pic_resetirq(IDE_IRQ);
    }
    return drv->status;
}

UINT8 ideio_i74c(UINT port) {
    IDEDRV drv = ideio_getdrv();
    return drv ? drv->status : 0xff;
}

UINT8 ideio_i74e(UINT port) {
    IDEDEV dev = ideio_getdev();
    IDEDRV drv = ideio_getdrv();
    if (drv == nullptr) {
        return 0xff;
    }
    // Drive and head are reported inverted: the selected drive's bit is 0. Drive 0 with head 3
    // gives C0h + (0Ch << 2) + 02h = F2h.
    const UINT8 sel = (drv == &dev->drv[0]) ? 0x02 : 0x01;
    return static_cast<UINT8>(0xc0 + (((~drv->hd) & 0x0f) << 2) + sel);
}

constexpr UINT16 RAMD0_IDEBITS = 0x1c00;    // D0000h-area pages A-C

void ideio_o1e8e(UINT port, UINT8 dat) {
    if (dat == 0x81) {
        CPU_RAM_D0 |= RAMD0_IDEBITS;
    }
}

UINT8 ideio_i1e8e(UINT port) {
    return ((CPU_RAM_D0 & RAMD0_IDEBITS) == RAMD0_IDEBITS) ? 0x81 : 0x80;
}

// A null out handler is replaced by ideio_onone at bind time; inp is attached as it stands and so
// must be set in each row.
struct PORTROW {
    UINT port;
    IOOUT out;
    IOINP inp;
};

constexpr PORTROW ports[] = {
    {0x0430, ideio_o430, ideio_i430}, {0x0432, ideio_o430, ideio_i432}, {0x0433, nullptr, ideio_i433},
    {0x0435, nullptr, ideio_i435},    {0x0642, ideio_o642, ideio_i642}, {0x0644, ideio_o644, ideio_i644},
    {0x0646, ideio_o646, ideio_i646}, {0x0648, ideio_o648, ideio_i648}, {0x064a, ideio_o64a, ideio_i64a},
    {0x064c, ideio_o64c, ideio_i64c}, {0x064e, ideio_o64e, ideio_i64e}, {0x074c, ideio_o74c, ideio_i74c},
    {0x074e, nullptr, ideio_i74e},    {0x1e8e, ideio_o1e8e, ideio_i1e8e},
};

// Ports 433h, 435h and 74Eh take writes and drop them.
void ideio_onone(UINT port, UINT8 dat) {
}

}  // namespace

// ---- shared helpers ----

IDEDEV ideio_getdev(void) {
    // Bits 1-6 must be clear for an IDE channel to be selected. Otherwise the task-file ports read
    // FFh and drop writes.
    if (ideio.bank[1] & 0x7e) {
        return nullptr;
    }
    return &ideio.dev[ideio.bank[1] & 1];
}

IDEDRV ideio_getdrv(void) {
    IDEDEV dev = ideio_getdev();
    if (dev == nullptr) {
        return nullptr;
    }
    IDEDRV drv = &dev->drv[dev->drivesel & 1];
    return (drv->device != IDETYPE_NONE) ? drv : nullptr;
}

UINT ideio_channel(IDEDRV drv) {
    // Compares addresses, so drv must point into ideio.dev; a copy of a record would give a
    // meaningless channel.
    return (drv >= &ideio.dev[1].drv[0]) ? 1 : 0;
}

UINT8 ideio_unit(IDEDRV drv) {
    const UINT ch = ideio_channel(drv);
    return static_cast<UINT8>(ch * 2 + ((drv == &ideio.dev[ch].drv[1]) ? 1 : 0));
}

UINT ideio_unitbit(IDEDRV drv) {
    return 1u << ideio_unit(drv);
}

SXSIDEV ideio_sxsi(IDEDRV drv) {
    return sxsi_getptr(ideio_unit(drv));
}

void ideio_intr(IDEDRV drv) {
    if (!(drv->ctrl & IDECTRL_NIEN)) {
        // Both channels share IRQ 9, so bank 0 records which one raised it: 80h or 81h. With nIEN
        // set, neither the bank nor the interrupt line is touched.
        ideio.bank[0] = static_cast<UINT8>(0x80 + ideio_channel(drv));
        pic_setirq(IDE_IRQ);
    }
}

void ideio_error(IDEDRV drv, UINT8 error) {
    // The whole status is replaced, which also drops BSY and DRQ and so ends any transfer.
    // Clearing lba48mode keeps a failed 48-bit command from affecting how the next address is
    // read.
    drv->status = IDESTAT_DRDY | IDESTAT_ERR;
    drv->error = error;
    drv->lba48mode = 0;
    ideio_intr(drv);
}

void ideio_abort(IDEDRV drv) {
    ideio_error(drv, IDEERR_ABRT);
}

void ideio_hddsig(IDEDRV drv) {
    drv->hd = 0x00;
    drv->sc = 0x01;
    drv->sn = 0x01;
    drv->cy = 0x0000;
    // The 48-bit registers are a separate copy of the address, so they are set to sector 1 along
    // with sn and cy.
    static constexpr UINT8 lba[6] = {1, 0, 0, 0, 0, 0};
    memcpy(drv->lba48, lba, sizeof(lba));
    drv->lba48sc = 1;
}

void ideio_atapisig(IDEDRV drv) {
    drv->hd = 0x10;
    drv->sc = 0x01;
    drv->sn = 0x01;
    // Reads back as 14h at port 648h and EBh at 64Ah, the pair by which a host recognises a packet
    // device.
    drv->cy = 0xeb14;
}

// ---- lifecycle ----

void ideio_initialize(void) {
    atapi_initialize();
}

void ideio_deinitialize(void) {
    atapi_deinitialize();
}

void ideio_reset(const VQ7CFG *cfg) {
    // Must come before devinit, since it wipes the drive records too. It also selects channel 0
    // and stops CD audio.
    memset(&ideio, 0, sizeof(ideio));
    for (UINT unit = 0; unit < 4; unit++) {
        devinit(cfg, unit);
    }
    if (!(pccore.hddif & PCHDD_IDE)) {
        return;
    }
    setworkarea();
    ideio.rwait = cfg->iderwait;
    ideio.wwait = cfg->idewwait;
    ideio.bios = IDETC_NOBIOS;
    loadbios(cfg);
}

// Sets up the drives again but keeps the bank registers, the wait clocks and the record of the
// loaded BIOS, unlike ideio_reset.
void ideio_basereset(void) {
    for (UINT unit = 0; unit < 4; unit++) {
        devinit(&vq7cfg, unit);
    }
    if (pccore.hddif & PCHDD_IDE) {
        setworkarea();
    }
}

void ideio_bind(void) {
    if (!(pccore.hddif & PCHDD_IDE)) {
        return;
    }
    for (const PORTROW &p : ports) {
        iocore_attachout(p.port, p.out ? p.out : ideio_onone);
        iocore_attachinp(p.port, p.inp);
    }
    sound_streamregist(&ideio, ideio_playaudio);
}

void ideio_bindCDDA(void) {
    if (pccore.hddif & PCHDD_IDE) {
        sound_streamregist(&ideio, ideio_playaudio);
    }
}

void ideio_notify(UINT8 sxsidrv, UINT action) {
    SXSIDEV sxsi = sxsi_getptr(sxsidrv);
    // A removal has to be reported while the image is still marked ready, because a unit that is
    // not ready is ignored here.
    if (sxsi == nullptr || sxsi->devtype != SXSIDEV_CDROM || !(sxsi->flag & SXSIFLAG_READY) ||
        (sxsidrv & SXSIDRV_SCSI)) {
        return;
    }
    IDEDRV drv = drvat(sxsidrv & 3);
    if (action == 0) {
        // Clears the present, data and audio bits but keeps bit 1, so 83h becomes 82h. Inserting a
        // disc with data and audio tracks then gives 8Fh.
        drv->media &= static_cast<UINT8>(~0x0d);
    } else {
        drv->media |= 0x03;
        if (sxsi->mediatype & SXSIMEDIA_DATA) {
            drv->media |= 0x04;
        }
        if (sxsi->mediatype & SXSIMEDIA_AUDIO) {
            drv->media |= 0x08;
        }
    }
}

void ideio_mediachange(UINT8 sxsidrv) {
}

// ---- data port ----

void ideio_w16(UINT port, UINT16 value) {
    IDEDRV drv = ideio_getdrv();
    if (drv == nullptr || !(drv->status & IDESTAT_DRQ) || drv->bufdir != IDEDIR_OUT) {
        return;
    }
    if (drv->bufsize > IDEIO_BUFSIZE || drv->bufpos >= drv->bufsize) {
        drv->status &= ~IDESTAT_DRQ;    // a record from outside that points past the buffer
        return;
    }
    drv->buf[drv->bufpos] = static_cast<UINT8>(value);
    if (drv->bufpos + 1 < drv->bufsize) {
        drv->buf[drv->bufpos + 1] = static_cast<UINT8>(value >> 8);
    }
    drv->bufpos += 2;
    if (drv->bufpos >= drv->bufsize) {
        // DRQ is dropped before the call because ideio_writeend may set it again for the next
        // sector. ideio_r16 keeps the same order.
        drv->status &= ~IDESTAT_DRQ;
        ideio_writeend(drv);
    }
}

UINT16 ideio_r16(UINT port) {
    IDEDRV drv = ideio_getdrv();
    if (drv == nullptr) {
        return 0xff;
    }
    if (!(drv->status & IDESTAT_DRQ) || drv->bufdir != IDEDIR_IN) {
        return 0;
    }
    if (drv->bufsize > IDEIO_BUFSIZE || drv->bufpos >= drv->bufsize) {
        drv->status &= ~IDESTAT_DRQ;
        return 0;
    }
    // an odd-sized transfer ends with a half-filled word
    const UINT hi = (drv->bufpos + 1 < drv->bufsize) ? drv->buf[drv->bufpos + 1] : 0;
    // The word is taken out first, since ideio_readend can refill the buffer with the next sector
    // before this function returns.
    const UINT16 ret = static_cast<UINT16>(drv->buf[drv->bufpos] | (hi << 8));
    drv->bufpos += 2;
    if (drv->bufpos >= drv->bufsize) {
        drv->status &= ~IDESTAT_DRQ;
        ideio_readend(drv);
    }
    return ret;
}

// ---- delayed completions ----

namespace {

// The drive of the channel selected when the event fires, or null.
IDEDEV firingdev(void) {
    IDEDEV dev = ideio_getdev();
    if (dev == nullptr || dev->drv[dev->drivesel & 1].device == IDETYPE_NONE) {
        return nullptr;
    }
    return dev;
}

void irqifallowed(IDEDEV dev) {
    // One drive that allows interrupts is enough, whichever drive the event was meant for.
    if (!(dev->drv[0].ctrl & IDECTRL_NIEN) || !(dev->drv[1].ctrl & IDECTRL_NIEN)) {
        pic_setirq(IDE_IRQ);
    }
}

}  // namespace

// Ends a wait by making the data available: BSY goes and DRQ comes, so D0h becomes 58h. Both
// drives of the channel are changed, except one whose status is FFh.
void ideioint(NEVENTITEM item) {
    IDEDEV dev = firingdev();
    if (dev == nullptr) {
        return;
    }
    for (_IDEDRV &drv : dev->drv) {
        if (drv.status != 0xff) {
            drv.status = static_cast<UINT8>((drv.status & 0x7f) | IDESTAT_DRQ);
        }
    }
    irqifallowed(dev);
}

// Ends a command that has no more data to move: the mask clears BSY and DRQ, so the C0h of a flush
// becomes 40h.
void ideioint2(NEVENTITEM item) {
    IDEDEV dev = firingdev();
    if (dev == nullptr) {
        return;
    }
    for (_IDEDRV &drv : dev->drv) {
        drv.status &= 0x77;
    }
    irqifallowed(dev);
}
