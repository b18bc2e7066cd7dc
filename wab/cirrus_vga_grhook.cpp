// Graphics-controller writes that the register file does not store itself,
// and the transfer registers as the memory-mapped window shows them.
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"

// Applies writes to the graphics-controller registers whose effects go beyond storage, and maps
// the memory-mapped transfer registers onto them. cirrus_mmio_blt_write sends an offset through
// mmio_gr into cirrus_hook_write_gr, which masks and stores the value, then recomputes banks and
// windows or starts a transfer. The value has to be stored first, because the bank and window
// routines read the registers. A result of true means that gr[index] was left alone: indices 0 and
// 1 go to full eight-bit shadows, which the colour-expanding writes use as colours.
bool cirrus_hook_write_gr(CirrusVGAState *s, UINT index, UINT8 value)
{
    switch (index) {
    case 0x00:
        s->cirrus_shadow_gr0 = value;
        return true;
    case 0x01:
        s->cirrus_shadow_gr1 = value;
        return true;
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x07:
    case 0x08:
        return true;
    case 0x05:
        s->gr[index] = value & 0x7f;
        cirrus_update_memory_access(s);
        break;
    case 0x06:
        s->gr[index] = value & 0x0f;
        cirrus_update_memory_access(s);
        break;
    case 0x09:
    case 0x0a:
    case 0x0b:
        s->gr[index] = value;
        cirrus_update_bank_ptr(s, 0);
        cirrus_update_bank_ptr(s, 1);
        cirrus_update_memory_access(s);
        break;
    case 0x0e:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x20:
    case 0x22:
    case 0x24:
    case 0x26:
    case 0x28:
    case 0x29:
    case 0x2c:
    case 0x2d:
    case 0x2f:
    case 0x30:
    case 0x32:
    case 0x34:
    case 0x35:
    case 0x38:
    case 0x39:
        s->gr[index] = value;
        break;
    case 0x21:
    case 0x23:
    case 0x25:
    case 0x27:
        s->gr[index] = value & 0x1f;
        break;
    case 0x2a:
        s->gr[index] = value & 0x3f;
        // Index 0x2a is the last byte of the destination address, so with autostart a guest must
        // write it after the other parameters.
        if (s->gr[0x31] & CIRRUS_BLT_AUTOSTART) {
            cirrus_bitblt_start(s);
        }
        break;
    case 0x2e:
        s->gr[index] = value & 0x3f;
        break;
    case 0x31: {
        const UINT8 old = s->gr[0x31];
        s->gr[0x31] = value & 0xee;
        // The old value is compared with the new, so only edges act: reset going from set to
        // clear, or start going from clear to set. Writing start again while it is set, with reset
        // unchanged, launches nothing.
        if ((old & CIRRUS_BLT_RESET) && !(value & CIRRUS_BLT_RESET)) {
            if (s->device_id == 0xb8) {
                s->gr[0x31] = value & 0xec;
                cirrus_bitblt_reset(s);
            } else {
                cirrus_bitblt_start(s);
                const UINT32 t = vq7clvga.gd54xxtype;
                if (t < 0x100 || t > 0x102) {
                    cirrus_bitblt_reset(s);
                }
            }
        } else if (!(old & CIRRUS_BLT_START) && (value & CIRRUS_BLT_START)) {
            cirrus_bitblt_start(s);
        }
        break;
    }
    case 0x33:
        if (s->device_id == 0xb8) {
            if (((s->gr[0x0e] & 0x20) || (s->gr[0x31] & CIRRUS_BLT_AUTOSTART)) && (s->cr[0x5e] & 0x20)) {
                s->gr[index] = value;
            }
        } else {
            s->gr[index] = value;
        }
        break;
    default:
        break;
    }
    return false;
}

namespace {

// Memory-mapped offset -> graphics-controller index; 0 = no register.
constexpr UINT8 mmio_gr[0x41] = {
    0x00, 0x10, 0x12, 0x14, 0x01, 0x11, 0x13, 0x15, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
    0x28, 0x29, 0x2a, 0x00, 0x2c, 0x2d, 0x2e, 0x2f, 0x30, 0x00, 0x32, 0x33, 0x34, 0x35, 0x00, 0x00,
    0x38, 0x39, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x31,
};

}  // namespace

// Offsets 0 and 4 are handled before the table, since entry 0 would read as no register. Offset
// 0x40, the last entry, reaches 0x31 and can start a transfer; offsets in a gap or past the table
// are ignored.
void cirrus_mmio_blt_write(CirrusVGAState *s, UINT offset, UINT8 value)
{
    if (offset == 0x00) {
        s->cirrus_shadow_gr0 = value;
    } else if (offset == 0x04) {
        s->cirrus_shadow_gr1 = value;
    } else if (offset < sizeof(mmio_gr) && mmio_gr[offset] != 0) {
        cirrus_hook_write_gr(s, mmio_gr[offset], value);
    }
}

// Colour bytes come back from the shadows, where the writes put them; a gap reads 0xff.
UINT8 cirrus_mmio_blt_read(CirrusVGAState *s, UINT offset)
{
    if (offset == 0x00) {
        return s->cirrus_shadow_gr0;
    }
    if (offset == 0x04) {
        return s->cirrus_shadow_gr1;
    }
    if (offset < sizeof(mmio_gr) && mmio_gr[offset] != 0) {
        return s->gr[mmio_gr[offset]];
    }
    return 0xff;
}
