// C-bus SCSI interface: the register file, the data port, the BIOS banks
// and the command interrupt.
#include "cbus/scsiio.h"

#include <cstring>

#include "cpucore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "x/fileaccess.h"

// Emulates the controller's ports around one record. The guest writes an index to CC0h and then
// moves data through CC2h, where the index steps on by itself over the low registers. Writing the
// command register runs the command at once, but its interrupt follows later through scsiioint,
// which also sets the auxiliary status that a read of CC0h returns and clears. CC6h streams the
// data buffer with separate read and write positions. scsiio_reset has to fill the BIOS banks
// before mapbank can show one in guest memory.
_SCSIIO scsiio;

namespace {

constexpr SINT32 CMD_CLOCKS = 4000;
constexpr UINT REG_LAST = 25;
constexpr UINT REG_STATUS = 0x17;
constexpr UINT REG_COMMAND = 24;
constexpr UINT REG_TARGET = 21;
constexpr UINT16 RAMD0_SCSIBITS = 0x000c;   // D2000h-D3FFFh

// Indexed by bits 3 to 5 of resent. The reset value 0x1f gives index 3, so IRQ 9.
constexpr UINT8 scsiirq[8] = {3, 5, 6, 9, 12, 13, 3, 3};

// The BIOS when no "scsi.rom" exists: entry points that far-return, the
// boot entry and an INT 1Bh handler that hands the call to the emulator's
// command port.
constexpr UINT8 biosstub[] = {
    0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0x55, 0xaa, 0x02, 0xeb, 0x22, 0x90, 0xeb, 0x24,
    0x90, 0xcb, 0x90, 0x90, 0xeb, 0x59, 0x90, 0xeb, 0x2f, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb,
    0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xc7, 0x07, 0xc2,
    0x82, 0xcb, 0x8c, 0xc8, 0x88, 0x26, 0xb2, 0x04, 0x88, 0x26, 0xba, 0x04, 0x88, 0x26, 0xbc, 0x04, 0xb8,
    0x20, 0x03, 0xcd, 0x1b, 0xcb, 0xfc, 0x8c, 0xca, 0x8e, 0xda, 0xb9, 0x08, 0x00, 0xbe, 0x94, 0x00, 0xf6,
    0x46, 0x00, 0x40, 0x74, 0x03, 0x8d, 0x74, 0x08, 0xba, 0xef, 0x07, 0xfa, 0xac, 0xee, 0xe2, 0xfc, 0xfb,
    0x58, 0x5b, 0x59, 0x5a, 0x5d, 0x07, 0x5f, 0x5e, 0x1f, 0xcf, 0x3c, 0x0c, 0x75, 0x1f, 0xb8, 0x20, 0x46,
    0xb9, 0xc0, 0x1f, 0x8e, 0xc1, 0x31, 0xed, 0xbb, 0x00, 0x04, 0x31, 0xc9, 0x31, 0xd2, 0xcd, 0x1b, 0x72,
    0x0a, 0x0c, 0x80, 0xa2, 0x84, 0x05, 0x9a, 0x00, 0x00, 0xc0, 0x1f, 0xcb, 's',  'c',  's',  'i',  'b',
    'i',  'o',  's',  's',  'c',  's',  'i',  '_',  'd',  'e',  'v',
};
static_assert(sizeof(biosstub) == 164);

// The window holds a copy of the bank, so each switch overwrites whatever is in that memory.
void mapbank(UINT bank) {
    memcpy(mem + SCSIIO_BIOSADDR, scsiio.bios[bank & 1], SCSIIO_BANKSIZE);
}

void runcommand(UINT8 cmd) {
    const UINT8 id = scsiio.reg[REG_TARGET] & 7;
    UINT8 result;
    switch (cmd) {
        case 0x00:
            result = 0x00;
            break;
        case 0x03:
            result = scsicmd_negate(id);
            break;
        case 0x07:
            result = scsicmd_select(id);
            break;
        case 0x09:
            // The command block is read straight from registers 3 onward, so the guest must have
            // filled them before it writes the command register.
            result = scsicmd_transfer(id, scsiio.reg + 3);
            if (result == 0xff) {
                return;
            }
            break;
        default:
            return;
    }
    // The status is readable at once, while the interrupt comes 4000 clocks later. Commands that
    // returned above leave the previous status in place and schedule nothing.
    scsiio.scsistatus = result;
    nevent_set(NEVENT_SCSIIO, CMD_CLOCKS, scsiioint, NEVENT_ABSOLUTE);
}

void regwrite(UINT8 dat) {
    const UINT i = scsiio.port;
    // The index stops stepping at 26, so a long run of writes cannot reach the special registers
    // from 0x30 up; those need their index set explicitly and do not advance it.
    if (i <= REG_LAST) {
        scsiio.reg[i] = dat;
        if (i == REG_COMMAND) {
            runcommand(dat);
        }
        scsiio.port++;
        return;
    }
    if (i == 0x30) {
        scsiio.membank = dat;
        mapbank((dat & 0x40) ? 1 : 0);
    } else if (i == 0x3f) {
        // Bits 0 to 2 pick a flag and bit 3 sets or clears it. Writing 0x09 sets flag 1; 0x01 then
        // clears it and rewinds the write position, and a second 0x01 does nothing because the
        // flag is already clear. Flag 5 does the same for the read position.
        const UINT8 bit = static_cast<UINT8>(1 << (dat & 7));
        if (dat & 0x08) {
            scsiio.datmap |= bit;
        } else if (scsiio.datmap & bit) {
            scsiio.datmap &= static_cast<UINT8>(~bit);
            if ((dat & 7) == 1) {
                scsiio.wrdatpos = 0;
            } else if ((dat & 7) == 5) {
                scsiio.rddatpos = 0;
            }
        }
    }
}

UINT8 regread(void) {
    const UINT i = scsiio.port;
    switch (i) {
        case REG_STATUS:
            // Status comes from its own field, not from reg, and the index moves on to the command
            // register.
            scsiio.port = REG_COMMAND;
            return scsiio.scsistatus;
        case 0x30:
            return scsiio.membank;
        case 0x31:
            return scsiio.memwnd;
        case 0x33:
            return scsiio.resent;
        case 0x36:
            return 0x00;
        default:
            break;
    }
    if (i > REG_LAST) {
        return 0xff;
    }
    scsiio.port++;
    return scsiio.reg[i];
}

void scsiio_occ0(UINT port, UINT8 dat) {
    scsiio.port = dat;
}

UINT8 scsiio_icc0(UINT port) {
    const UINT8 ret = scsiio.auxstatus;
    scsiio.auxstatus = 0;
    return ret;
}

void scsiio_occ2(UINT port, UINT8 dat) {
    regwrite(dat);
}

UINT8 scsiio_icc2(UINT port) {
    return regread();
}

void scsiio_occ4(UINT port, UINT8 dat) {
}

UINT8 scsiio_icc4(UINT port) {
    return 0x00;
}

void scsiio_occ6(UINT port, UINT8 dat) {
    // The position runs freely and is masked on use, so port access wraps after 32 KB.
    scsiio.data[scsiio.wrdatpos & SCSIIO_PORTMASK] = dat;
    scsiio.wrdatpos++;
}

UINT8 scsiio_icc6(UINT port) {
    const UINT8 ret = scsiio.data[scsiio.rddatpos & SCSIIO_PORTMASK];
    scsiio.rddatpos++;
    return ret;
}

// A short file counts as loaded; the rest of the banks stays zero from the reset.
bool loadrom(void) {
    FILEH fh = file_open_rb_c("scsi.rom");
    if (fh == nullptr) {
        return false;
    }
    const UINT got = file_read(fh, scsiio.bios, sizeof(scsiio.bios));
    file_close(fh);
    return got > 0;
}

}  // namespace

void scsiioint(NEVENTITEM item) {
    if (scsiio.membank & 0x04) {
        pic_setirq(scsiirq[(scsiio.resent >> 3) & 7]);
    }
    // Set even when bit 2 of membank holds the interrupt back, so a guest that polls still sees
    // completion.
    scsiio.auxstatus = 0x80;
}

void scsiio_reset(const VQ7CFG *cfg) {
    // Clears the whole record even when no SCSI interface is configured.
    memset(&scsiio, 0, sizeof(scsiio));
    if (!(pccore.hddif & PCHDD_SCSI)) {
        return;
    }
    scsiio.resent = 0x1f;
    scsiio.memwnd = 1;
    CPU_RAM_D0 |= RAMD0_SCSIBITS;
    if (!loadrom()) {
        memset(scsiio.bios, 0, sizeof(scsiio.bios));
        memset(mem + SCSIIO_BIOSADDR, 0, 2 * SCSIIO_BANKSIZE);
        memcpy(scsiio.bios[0], biosstub, sizeof(biosstub));
    }
    mapbank(0);
}

void scsiio_bind(void) {
    if (!(pccore.hddif & PCHDD_SCSI)) {
        return;
    }
    iocore_attachout(0x0cc0, scsiio_occ0);
    iocore_attachinp(0x0cc0, scsiio_icc0);
    iocore_attachout(0x0cc2, scsiio_occ2);
    iocore_attachinp(0x0cc2, scsiio_icc2);
    iocore_attachout(0x0cc4, scsiio_occ4);
    iocore_attachinp(0x0cc4, scsiio_icc4);
    iocore_attachout(0x0cc6, scsiio_occ6);
    iocore_attachinp(0x0cc6, scsiio_icc6);
}
