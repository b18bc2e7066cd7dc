/*
 * Maps the software DIP-switch ports onto pccore.dipsw and the beep volume, choosing the switch
 * group by bits 8 to 11 of the port. Writes with even parity are dropped, and reads rebuild the
 * parity bit, so a value read back can be written again unchanged.
 */
#include "io/dipsw.h"

#include "pccore.h"
#include "sound/beep.h"

namespace {

BOOL evenparity(UINT8 value)
{
    return (__builtin_popcount(value) & 1) == 0;
}

// Sets the parity bit so that the byte has odd parity.
UINT8 oddparity(UINT8 value, UINT8 bit)
{
    return evenparity(value) ? (UINT8)(value | bit) : value;
}

}  // namespace

void dipsw_w8(UINT port, UINT8 value)
{
    // Zero has even parity too, so writing 00h changes nothing.
    if (evenparity(value)) {
        return;
    }
    switch ((port >> 8) & 0x0F) {
    case 0x4:
        // Bit 0 carries only parity here, so the low two stored bits are kept; groups 5h and 6h
        // keep their parity positions likewise.
        pccore.dipsw[0] = (UINT8)((value & 0xFC) | (pccore.dipsw[0] & 0x03));
        break;
    case 0x5:
        pccore.dipsw[1] = (UINT8)((value & 0xEF) | (pccore.dipsw[1] & 0x10));
        break;
    case 0x6:
        pccore.dipsw[2] = (UINT8)((pccore.dipsw[2] & 0x80) | (value & 0x7F));
        break;
    case 0x7: {
        // Bit 5 of the value lands in bit 4 of the second switch byte, the bit that group 5h
        // leaves out.
        pccore.dipsw[1] = (UINT8)((pccore.dipsw[1] & ~0x10) | ((value >> 1) & 0x10));
        const UINT8 vol = (value >> 2) & 3;
        if (vol != vq7cfg.BEEP_VOL) {
            vq7cfg.BEEP_VOL = vol;
            beep_setvol(vol);
            sys_updates |= SYS_UPDATECFG;
        }
        break;
    }
    case 0xE:
        // Bit 4 of the value becomes bit 7 of the third switch byte, which group 6h leaves out.
        pccore.dipsw[2] = (UINT8)((pccore.dipsw[2] & 0x7F) | ((value << 3) & 0x80));
        break;
    default:
        break;
    }
}

UINT8 dipsw_r8(UINT port)
{
    switch ((port >> 8) & 0x0F) {
    case 0x4:
        return oddparity(pccore.dipsw[0] & 0xFC, 0x01);
    case 0x5:
        return oddparity(pccore.dipsw[1] & 0xEF, 0x10);
    case 0x6:
        return oddparity(pccore.dipsw[2] & 0x7F, 0x80);
    case 0x7:
        return oddparity((UINT8)(((pccore.dipsw[1] & 0x10) << 1) | ((vq7cfg.BEEP_VOL & 3) << 2)), 0x80);
    case 0xE:
        return oddparity((UINT8)((pccore.dipsw[2] & 0x80) >> 3), 0x80);
    default:
        return 0xFF;
    }
}
