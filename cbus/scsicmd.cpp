// SCSI interface: selection, bus negation, the two commands its disks
// answer (TEST UNIT READY, INQUIRY) and the device-level BIOS call.
#include <cstring>

#include "bios/biosguest.h"
#include "bios/biosmem.h"
#include "cbus/scsiio.h"
#include "cpucore.h"
#include "fdd/sxsi.h"

namespace {

// Answers SCSI requests for the mounted disks along two routes that share the scsiio record. The
// register route calls scsicmd_negate, scsicmd_select and scsicmd_transfer and gets controller
// status codes. The BIOS route enters at scsicmd_bios, takes its arguments from the processor
// registers and gives return codes of its own. The code kept at BIOS_RESULT puts the BIOS calls in
// order, because its low four bits tell which of the functions 18h to 1Fh may come next.
constexpr UINT REG_LUN = 15;
constexpr UINT32 BIOS_RESULT = 0x0483;

constexpr UINT8 hdd_inquiry[32] = {
    0x00, 0x00, 0x02, 0x02, 0x1c, 0x00, 0x00, 0x18, 'N', 'E', 'C', ' ', ' ', ' ', ' ', ' ',
    'V',  'Q',  '7',  '-',  'H',  'D',  'D',  ' ',  ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
};

// Turns the high nibble of a controller status into the base of a BIOS return code; the low nibble
// is added unchanged. Status 0x42 takes entry 4, which is 0x20, and becomes 0x22, the code
// bioscommand gives for an absent unit.
constexpr UINT8 stat2ret[16] = {
    0x40, 0x00, 0x10, 0x00, 0x20, 0x00, 0x10, 0x00, 0x30, 0x00, 0x10, 0x00, 0x20, 0x00, 0x10, 0x00,
};

bool ismounted(UINT8 id) {
    SXSIDEV sxsi = sxsi_getptr(static_cast<UINT8>(SXSIDRV_SCSI + (id & 7)));
    return sxsi != nullptr && (sxsi->flag & SXSIFLAG_READY);
}

// A nonzero logical unit counts as absent even when the target itself is mounted.
bool absent(UINT8 id) {
    return (scsiio.reg[REG_LUN] & 7) != 0 || !ismounted(id);
}

// A length of 0 copies nothing and one above 32 is cut to 32, so the rest of the buffer keeps its
// old content.
void inquire(const UINT8 *cdb) {
    if (cdb[4]) {
        memcpy(scsiio.data, hdd_inquiry, (cdb[4] < sizeof(hdd_inquiry)) ? cdb[4] : sizeof(hdd_inquiry));
    }
}

// Guest memory at segment:offset, as real-mode addresses.
inline UINT32 linear(UINT16 seg, UINT16 off) {
    return (static_cast<UINT32>(seg) << 4) + off;
}


// The 09h call: a 16-byte request block at DS:DX.
UINT8 biostransfer(UINT8 id) {
    UINT8 block[16];
    biosguest_read(linear(CPU_DS, CPU_DX), block, sizeof(block));
    // Must come before scsicmd_transfer, whose absent test reads this register.
    scsiio.reg[REG_LUN] = block[0];
    const UINT dir = (block[1] >> 2) & 3;
    if (dir == 2) {
        biosguest_read(linear(CPU_ES, CPU_BX), scsiio.data, CPU_CX);
    }
    const UINT8 r = scsicmd_transfer(id, block + 4);
    // Runs after the command, so the guest receives what inquire has just stored. A count in CX
    // cannot exceed the 64 KB buffer.
    if (dir == 1) {
        biosguest_write(linear(CPU_ES, CPU_BX), scsiio.data, CPU_CX);
    }
    return static_cast<UINT8>(stat2ret[r >> 4] + (r & 0x0f));
}

// The 1Ah call: a 12-byte CDB at ES:BX.
UINT8 bioscommand(UINT8 id) {
    biosguest_read(linear(CPU_ES, CPU_BX), scsiio.cmd, sizeof(scsiio.cmd));
    if (absent(id)) {
        return 0x22;
    }
    switch (scsiio.cmd[0]) {
        case 0x00:
            return 0x3b;
        case 0x12:
            inquire(scsiio.cmd);
            scsiio.phase = SCSIPH_DATAIN;
            return 0x39;
        default:
            return 0x0f;
    }
}

}  // namespace

UINT8 scsicmd_negate(UINT8 id) {
    scsiio.phase = SCSIPH_BUSFREE;
    return 0x85;
}

UINT8 scsicmd_select(UINT8 id) {
    if (absent(id)) {
        return 0x42;
    }
    scsiio.phase = SCSIPH_COMMAND;
    return 0x11;
}

UINT8 scsicmd_transfer(UINT8 id, const UINT8 *cdb) {
    if (absent(id)) {
        return 0x42;
    }
    switch (cdb[0]) {
        case 0x00:
            return 0x16;
        case 0x12:
            inquire(cdb);
            return 0x16;
        // This value makes runcommand post neither status nor interrupt; biostransfer turns it
        // into 0x0f.
        default:
            return 0xff;
    }
}

void scsicmd_bios(void) {
    if (CPU_AH & 0x80) {
        return;
    }
    // The interrupt frame holds IP, CS and then the flags, so the caller's flags lie 4 bytes above
    // SP. Changing them there makes carry and zero survive the return from the interrupt.
    const UINT16 flagsat = static_cast<UINT16>(CPU_SP + 4);
    UINT8 flags = memr_read8(CPU_SS, flagsat) & static_cast<UINT8>(~(C_FLAG | Z_FLAG));
    const UINT8 stored = bios_rd8(BIOS_RESULT);
    // An earlier call out of sequence is still pending: this call does nothing but report it with
    // carry and clear bit 7.
    if (stored & 0x80) {
        CPU_AH = stored & 0x7f;
        bios_wr8(BIOS_RESULT, stored & 0x7f);
        flags |= C_FLAG;
        if (stored & 0x40) {
            flags |= Z_FLAG;
        }
        memr_write8(CPU_SS, flagsat, flags);
        return;
    }
    const UINT8 id = CPU_AL & 7;
    const UINT func = CPU_AH & 0x1f;
    UINT8 result;
    switch (func) {
        case 0x00:
            result = 0x40;
            flags |= Z_FLAG;
            break;
        case 0x03:
            scsiio.phase = SCSIPH_BUSFREE;
            result = 0x35;
            break;
        case 0x07:
            if (!absent(id)) {
                scsiio.phase = SCSIPH_COMMAND;
                result = 0x3a;
            } else {
                result = 0x22;
            }
            break;
        case 0x09:
            result = biostransfer(id);
            if (result & 0x40) {
                flags |= Z_FLAG;
            }
            if (result & 0x80) {
                flags |= C_FLAG;
                result &= 0x7f;
            }
            break;
        case 0x18:
        case 0x19:
        case 0x1a:
        case 0x1b:
        case 0x1c:
        case 0x1d:
        case 0x1e:
        case 0x1f:
            // A full INQUIRY runs 07h, 1Ah, 19h, 1Bh, 1Fh: the results 0x3a, 0x39, 0x3b and 0x3f
            // each end in the digit of the next function. Calling 1Ah after a result of 0x30
            // fails, since 0xa is not 0, and stores 0x9a.
            if ((func & 0x0f) != (stored & 0x0f)) {
                result = static_cast<UINT8>(func | 0x80);
                flags |= C_FLAG;
                bios_wr8(BIOS_RESULT, result);
                CPU_AH = static_cast<UINT8>(func);
                memr_write8(CPU_SS, flagsat, flags);
                return;
            }
            switch (func) {
                case 0x19:
                    biosguest_write(linear(CPU_ES, CPU_BX), scsiio.data, CPU_CX);
                    scsiio.phase = SCSIPH_DATADONE;
                    result = 0x3b;
                    break;
                case 0x1a:
                    result = bioscommand(id);
                    break;
                case 0x1b:
                    scsiio.phase = SCSIPH_STATUS;
                    result = 0x3f;
                    break;
                case 0x1f:
                    scsiio.phase = SCSIPH_BUSFREE;
                    result = 0x30;
                    break;
                default:
                    result = 0x22;
                    break;
            }
            break;
        default:
            result = 0x22;
            break;
    }
    bios_wr8(BIOS_RESULT, result);
    CPU_AH = result;
    memr_write8(CPU_SS, flagsat, flags);
}
