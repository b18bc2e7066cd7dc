// GD54xx register file: port conversion, gating and the VGA/extended registers.
#include "wab/cirrus_vga_state.h"

#include <array>

#include "io/pci/pcidev.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"

// Emulates the I/O port side of a Cirrus-style VGA: board port numbers are translated to standard
// VGA ports, then each access is routed to the sequencer, graphics, CRT, attribute or DAC
// registers. A read or write passes through vga_convert_ioport, then port_dead, then a switch that
// uses the index latched by an earlier write to choose the register. State lives in one
// CirrusVGAState, and several reads change it, so access order matters. The wrap functions bind
// this single instance and split wide accesses into byte accesses, lowest port first.
CirrusVGAState cirrusvga;
// Raised to 1 by mark_changed when the cursor position or a palette entry is written.
int cirrusvga_updated;
// Added to the expected board addresses in vga_convert_ioport for types 0x100 and up, so it must
// be set before those ports are matched.
UINT32 cirrusvga_melcowab_ofs;

namespace {

bool pcibus_enabled(void)
{
#if defined(VQ7_I286)
    return false;  // the 80286 program has no PCI bus
#else
    return pcidev.enable != 0;
#endif
}

// Writable bits of sequencer registers 0 to 4, indexed by register number; sr_write tests the
// index before using it.
constexpr std::array<UINT8, 5> sr_mask = {0x03, 0x3d, 0xff, 0x3f, 0x0e};
constexpr std::array<UINT8, 9> gr_mask = {0x0f, 0x0f, 0x0f, 0x1f, 0x03, 0x7b, 0x0f, 0x0f, 0xff};

// Type 0x100 is left out on purpose, because cr_read gives it a different answer for register
// 0x27.
bool model_is_wsn_or_iodata(void)
{
    const UINT32 t = vq7clvga.gd54xxtype;
    return t == 0x101 || t == 0x102 || (t >= 0x200 && t <= 0x203);
}

// Ports 3B0h-3BFh answer only in monochrome mode, 3D0h-3DFh only in colour mode.
bool port_dead(const CirrusVGAState *s, UINT port)
{
    // Expects an already converted port. Bit 0 of msr selects colour, so while it is set a 3B4h
    // access is ignored and 3D4h works.
    if ((port & 0xff0) == 0x3b0) {
        return (s->msr & 1) != 0;
    }
    if ((port & 0xff0) == 0x3d0) {
        return (s->msr & 1) == 0;
    }
    return false;
}

void mark_changed(void)
{
    cirrusvga_updated = 1;
}

// Cursor registers have seven aliases whose index bits 5-7 give the low
// bits of the position.
bool sr_is_cursor_x(UINT index)
{
    return (index & 0x1f) == 0x10;
}

bool sr_is_cursor_y(UINT index)
{
    return (index & 0x1f) == 0x11;
}

// Masks or merges the value according to the index, and drops indexes that match no branch, such
// as 0x05. Where cirrus_update_memory_access is called, it comes after the store so that it sees
// the new register contents.
void sr_write(CirrusVGAState *s, UINT index, UINT8 value)
{
    if (index <= 0x04) {
        s->sr[index] = value & sr_mask[index];
    } else if (index == 0x06) {
        // Only bits 0, 1, 2 and 4 are compared, so 0x1a also counts as 0x12. Anything that fails
        // the comparison reads back as 0x0f.
        s->sr[index] = ((value & 0x17) == 0x12) ? 0x12 : 0x0f;
    } else if (index == 0x07) {
        const UINT32 t = vq7clvga.gd54xxtype;
        if (t < 0xff && t != 0xa0) {
            // bits 4-7 hold the third window's address on the built-in models
            s->sr[index] = (UINT8)((s->sr[index] & 0xf0) | (value & 0x0f));
        } else {
            s->sr[index] = value;
        }
        cirrus_update_memory_access(s);
    } else if (sr_is_cursor_x(index)) {
        s->sr[0x10] = value;
        // The byte supplies the upper eight bits of the position and the index the lower three.
        // Writing 0x20 to index 0x70 gives (0x20 << 3) | 3 = 259.
        s->hw_cursor_x = ((UINT32)value << 3) | (index >> 5);
        mark_changed();
    } else if (sr_is_cursor_y(index)) {
        s->sr[0x11] = value;
        s->hw_cursor_y = ((UINT32)value << 3) | (index >> 5);
        mark_changed();
    } else if (index == 0x17) {
        // Bits 3-5 keep their stored value; a write can change only the other five bits.
        s->sr[index] = (UINT8)((s->sr[index] & 0x38) | (value & 0xc7));
        cirrus_update_memory_access(s);
    } else if ((index >= 0x08 && index <= 0x0f) || (index >= 0x12 && index <= 0x1f)) {
        s->sr[index] = value;
        cirrus_update_memory_access(s);
    }
}

UINT8 sr_read(CirrusVGAState *s, UINT index)
{
    if (sr_is_cursor_x(index)) {
        return s->sr[0x10];
    }
    if (sr_is_cursor_y(index)) {
        return s->sr[0x11];
    }
    // This read also overwrites the stored register with 0xfe, so the value last written is lost.
    if (index == 0x08 && vq7clvga.gd54xxtype == 0xa0 && pcibus_enabled()) {
        s->sr[index] = 0xfe;
        return 0xfe;
    }
    if (index <= 0x1f) {
        return s->sr[index];
    }
    return 0xff;
}

void gr_write(CirrusVGAState *s, UINT index, UINT8 value)
{
    if (cirrus_hook_write_gr(s, index, value)) {
        // The mask table covers indexes 0 to 8, so this store relies on the hook returning zero
        // for higher ones.
        s->gr[index] = value & gr_mask[index];
    }
}

UINT8 gr_read(const CirrusVGAState *s, UINT index)
{
    // Registers 0 and 1 come from the shadow copies because the masked store in gr_write keeps
    // only their low four bits.
    if (index == 0x00) {
        return s->cirrus_shadow_gr0;
    }
    if (index == 0x01) {
        return s->cirrus_shadow_gr1;
    }
    if (index < 0x3a) {
        return s->gr[index];
    }
    return 0xff;
}

bool gd5446(const CirrusVGAState *s)
{
    return s->device_id >= 0xb0;
}

void cr_write(CirrusVGAState *s, UINT index, UINT8 value)
{
    if (index <= 0x18) {
        // Bit 7 of register 0x11 write-protects registers 0 to 7. Bit 4 of register 7 stays
        // writable, as on a standard VGA, where it belongs to the line compare value. The early
        // return also skips the retrace update.
        if ((s->cr[0x11] & 0x80) && index <= 0x07) {
            if (index == 0x07) {
                s->cr[0x07] = (UINT8)((s->cr[0x07] & 0xef) | (value & 0x10));
            }
            return;
        }
        s->cr[index] = value;
        switch (index) {
        case 0x00:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
        case 0x11:
        case 0x17:
            // Called through a pointer without a null test, so the callback must be installed
            // before any of these registers is written.
            s->update_retrace_info(s);
            break;
        default:
            break;
        }
    } else if (index <= 0x1d) {
        s->cr[index] = value;
    } else if ((index >= 0x31 && index <= 0x3f) || index == 0x5d) {
        if (gd5446(s)) {
            s->cr[index] = value;
        }
    } else if (index == 0x5e) {
        if (s->device_id == 0xb8) {
            s->cr[index] = value;
            const UINT sel = value & 7;
            // Selectors 0 and 2 choose buffer 0 and selector 3 chooses buffer 1; any other value
            // leaves the current choice alone.
            if (sel == 0 || sel == 2) {
                s->graphics_dblbuf_index = 0;
            } else if (sel == 3) {
                s->graphics_dblbuf_index = 1;
            }
        }
    }
}

UINT8 cr_read(CirrusVGAState *s, UINT index)
{
    if (index <= 0x1d || index == 0x22 || index == 0x25) {
        return s->cr[index];
    }
    switch (index) {
    case 0x24:
        return s->ar_flip_flop ? 0x80 : 0x00;
    case 0x26:
        return s->ar_index & 0x3f;
    case 0x27:
        // Reading register 0x27 has a side effect: it sets bit 5 of register 0x5e on every model,
        // before the model is examined.
        s->cr[0x5e] |= 0x20;
        if (vq7clvga.gd54xxtype == 0x100) {
            return 0x98;
        }
        if (model_is_wsn_or_iodata()) {
            return 0xa8;
        }
        return s->cr[0x27];
    case 0x28:
        return model_is_wsn_or_iodata() ? 0x03 : 0x00;
    case 0x5d:
        return (s->device_id > 0xaf) ? s->cr[index] : 0;
    case 0x5e:
        return (s->device_id == 0xb8) ? s->cr[index] : 0;
    default:
        break;
    }
    if (index >= 0x31 && index <= 0x3f) {
        return (s->device_id > 0xaf) ? s->cr[index] : 0;
    }
    return 0;
}

// One port takes index and data in turn, with ar_flip_flop telling which comes next. Reading the
// status port clears the flip-flop, which lets a program start from a known phase.
void ar_write(CirrusVGAState *s, UINT8 value)
{
    if (s->ar_flip_flop == 0) {
        s->ar_index = value & 0x3f;
    } else {
        // The stored index keeps bit 5, which port 3C0h reads back, but only bits 0-4 select a
        // register. Indexes above 0x14 store nothing, yet the flip-flop still toggles below.
        const UINT index = s->ar_index & 0x1f;
        if (index <= 0x0f) {
            s->ar[index] = value & 0x3f;
        } else if (index == 0x10) {
            s->ar[index] = value & 0xef;
        } else if (index == 0x11) {
            s->ar[index] = value;
        } else if (index == 0x12) {
            s->ar[index] = value & 0x3f;
        } else if (index <= 0x14) {
            s->ar[index] = value & 0x0f;
        }
    }
    s->ar_flip_flop ^= 1;
}

UINT8 *dac_entry(CirrusVGAState *s, UINT8 index)
{
    // Bit 1 of sequencer register 0x12 redirects DAC accesses to the 16-entry hidden palette. The
    // index wraps there, so 0x1f selects entry 15 at byte offset 45.
    if (s->sr[0x12] & 0x02) {
        return &s->cirrus_hidden_palette[(index & 0x0f) * 3];
    }
    return &s->palette[index * 3];
}

void dac_write(CirrusVGAState *s, UINT8 value)
{
    // Components are held back until the third arrives, so a half-written colour never reaches the
    // palette. With write index 5, the three bytes land at offsets 15 to 17 and the index moves to
    // 6.
    s->dac_cache[s->dac_sub_index % 3] = value;
    if (++s->dac_sub_index >= 3) {
        UINT8 *entry = dac_entry(s, s->dac_write_index);
        if (!(s->sr[0x12] & 0x02)) {
            vq7wab.paletteChanged = 1;
        }
        entry[0] = s->dac_cache[0];
        entry[1] = s->dac_cache[1];
        entry[2] = s->dac_cache[2];
        s->dac_sub_index = 0;
        s->dac_write_index++;
        mark_changed();
    }
}

UINT8 dac_read(CirrusVGAState *s)
{
    // The component is fetched before the counter moves. The counter is shared with dac_write, so
    // an index write to 3C7h or 3C8h is needed when switching between reading and writing.
    const UINT8 value = dac_entry(s, s->dac_read_index)[s->dac_sub_index % 3];
    if (++s->dac_sub_index >= 3) {
        s->dac_sub_index = 0;
        s->dac_read_index++;
    }
    return value;
}

}  // namespace

UINT vga_convert_ioport(UINT port)
{
    // Tested on the raw port, before translation, because the number seen by the caller is gone
    // afterwards.
    if (cirrusvga_autopci_port(port)) {
        cirrusvga_setAutoPCI();
    }
    if (vq7clvga.gd54xxtype < 0x100) {
        if ((port & 0xff0) == 0xc50 || (port & 0xff0) == 0xca0) {
            return 0x3c0 + (port & 0x0f);
        }
        switch (port) {
        case 0xb54:
        case 0xba4:
            return 0x3b4;
        case 0xb55:
        case 0xba5:
            return 0x3b5;
        case 0xd54:
        case 0xda4:
            return 0x3d4;
        case 0xd55:
        case 0xda5:
            return 0x3d5;
        case 0xb5a:
        case 0xbaa:
            return 0x3ba;
        case 0xd5a:
        case 0xdaa:
            return 0x3da;
        default:
            return port;
        }
    }
    // On these models the VGA register number sits in bits 8-11 of the port. With a zero offset,
    // 0x49e0 masks to 0x40e0 and yields 0x3c0 + 9 = 0x3c9.
    const UINT base = port & 0xf0ff;
    const UINT ofs = cirrusvga_melcowab_ofs;
    if (base == 0x40e0 + ofs) {
        return 0x3c0 + ((port >> 8) & 0x0f);
    }
    if (port == 0x58e0 + ofs) {
        return 0x3b4;
    }
    if (port == 0x59e0 + ofs) {
        return 0x3b5;
    }
    if (port == 0x54e0 + ofs) {
        return 0x3d4;
    }
    if (port == 0x55e0 + ofs) {
        return 0x3d5;
    }
    if (port == 0x5ae0 + ofs) {
        return 0x3da;
    }
    return port;
}

UINT8 vga_ioport_read(CirrusVGAState *s, UINT port)
{
    port = vga_convert_ioport(port);
    if (port_dead(s, port)) {
        return 0xff;
    }
    switch (port) {
    case 0x3b4:
    case 0x3d4:
        return s->cr_index;
    case 0x3b5:
    case 0x3d5:
        return cr_read(s, s->cr_index);
    case 0x3ba:
    case 0x3da:
        // The new status is stored before it is returned because cirrus_retrace builds the next
        // one from it.
        s->st01 = s->retrace(s);
        s->ar_flip_flop = 0;
        return s->st01;
    case 0x3c0:
        return s->ar_flip_flop ? 0 : s->ar_index;
    case 0x3c1: {
        const UINT index = s->ar_index & 0x1f;
        return (index <= 0x14) ? s->ar[index] : 0;
    }
    case 0x3c2:
        return s->st00;
    case 0x3c4:
        return s->sr_index;
    case 0x3c5:
        return sr_read(s, s->sr_index);
    case 0x3c6:
        // four reads in a row unlock the hidden DAC register for the fifth
        if (++s->cirrus_hidden_dac_lockindex == 5) {
            s->cirrus_hidden_dac_lockindex = 0;
            return s->cirrus_hidden_dac_data;
        }
        return 0xff;
    case 0x3c7:
        return s->dac_state;
    case 0x3c8:
        s->cirrus_hidden_dac_lockindex = 0;
        return s->dac_write_index;
    case 0x3c9:
        return dac_read(s);
    case 0x3ca:
        return s->fcr;
    case 0x3cc:
        return s->msr;
    case 0x3ce:
        return s->gr_index;
    case 0x3cf:
        return gr_read(s, s->gr_index);
    default:
        return 0;
    }
}

void vga_ioport_write(CirrusVGAState *s, UINT port, UINT8 value)
{
    port = vga_convert_ioport(port);
    if (port_dead(s, port)) {
        return;
    }
    switch (port) {
    case 0x3b4:
    case 0x3d4:
        s->cr_index = value;
        break;
    case 0x3b5:
    case 0x3d5:
        cr_write(s, s->cr_index, value);
        break;
    case 0x3ba:
    case 0x3da:
        s->fcr = value & 0x10;
        break;
    case 0x3c0:
        ar_write(s, value);
        break;
    case 0x3c2:
        s->msr = value & 0xef;
        break;
    case 0x3c4:
        s->sr_index = value;
        break;
    case 0x3c5:
        sr_write(s, s->sr_index, value);
        break;
    case 0x3c6:
        if (s->cirrus_hidden_dac_lockindex == 4) {
            // Accepted only after exactly four reads of this port. Any write, accepted or not,
            // restarts the count.
            s->cirrus_hidden_dac_data = value;
        }
        s->cirrus_hidden_dac_lockindex = 0;
        break;
    case 0x3c7:
        // Setting an index restarts the component count, dropping any partly written colour.
        // dac_state then reads back as 3 after a read index and 0 after a write index.
        s->dac_read_index = value;
        s->dac_sub_index = 0;
        s->dac_state = 3;
        break;
    case 0x3c8:
        s->dac_write_index = value;
        s->dac_sub_index = 0;
        s->dac_state = 0;
        break;
    case 0x3c9:
        dac_write(s, value);
        break;
    case 0x3ce:
        s->gr_index = value;
        break;
    case 0x3cf:
        gr_write(s, s->gr_index, value);
        break;
    default:
        break;
    }
}

UINT8 vga_ioport_read_wrap(UINT port)
{
    return vga_ioport_read(&cirrusvga, port);
}

void vga_ioport_write_wrap(UINT port, UINT8 value)
{
    vga_ioport_write(&cirrusvga, port, value);
}

// Wide accesses go to the converted port and the ports after it, not to the
// next board ports.
void cirrusvga_ioport_write_wrap16(UINT port, UINT16 dat)
{
    // Conversion must come before adding 1, since neighbouring VGA registers need not be
    // neighbours on the board side. A 16-bit write to 3C4h thus sets the index from the low byte
    // and then writes the high byte to that register.
    port = vga_convert_ioport(port);
    vga_ioport_write(&cirrusvga, port, (UINT8)dat);
    vga_ioport_write(&cirrusvga, port + 1, (UINT8)(dat >> 8));
}

UINT16 cirrusvga_ioport_read_wrap16(UINT port)
{
    port = vga_convert_ioport(port);
    // The low port is read first in a separate statement, because reads can advance counters or
    // clear the flip-flop.
    const UINT lo = vga_ioport_read(&cirrusvga, port);
    const UINT hi = vga_ioport_read(&cirrusvga, port + 1);
    return (UINT16)(lo | (hi << 8));
}

void cirrusvga_ioport_write_wrap32(UINT port, UINT32 dat)
{
    port = vga_convert_ioport(port);
    for (UINT i = 0; i < 4; i++) {
        vga_ioport_write(&cirrusvga, port + i, (UINT8)(dat >> (i * 8)));
    }
}

UINT32 cirrusvga_ioport_read_wrap32(UINT port)
{
    port = vga_convert_ioport(port);
    UINT32 value = 0;
    for (UINT i = 0; i < 4; i++) {
        value |= (UINT32)vga_ioport_read(&cirrusvga, port + i) << (i * 8);
    }
    return value;
}

UINT8 cirrus_retrace(CirrusVGAState *s)
{
    // Inverts bits 0 and 3 of the previous status instead of timing the display. If st01 starts at
    // 0 and each result is stored back, reads give 0x09, 0x00, 0x09, so loops polling for either
    // level finish.
    return s->st01 ^ 0x09;
}

// Nothing needs recomputing, as cirrus_retrace depends on st01 alone and not on the CRT timing
// registers.
void cirrus_update_retrace_info(CirrusVGAState *s)
{
    (void)s;
}
