// The engine packed into one byte image for the save-state file: its video
// memory, registers and transfer state, little-endian, by layout version.
#include <algorithm>
#include <cstring>

#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

#if !defined(VQ7_I286)
#include "io/pci/pcidev.h"
#endif

// Converts the engine between its live state and this flat byte buffer. Saving and loading share
// one walk over the fields, in which a Packer copies in the direction set by its save flag, so the
// two cannot drift apart in order or width. An image begins with its version, which decides where
// the video memory starts and which later parts exist; version 0 has fixed offsets and a loader of
// its own. After a load into an enabled engine, the values are brought into range before the bank
// pointers are rebuilt from them.
UINT8 cirrusvga_statsavebuf[CIRRUSVGA_STATSAVE_SIZE];

namespace {

// The image takes the first 4 MB, half of the 8 MB host buffer. This size also fixes the position
// of what follows, so changing it makes earlier images unreadable.
constexpr UINT32 VRAM_IMAGE = 0x400000;
constexpr UINT32 VERSION = 6;

// Walks the fields in image order, writing or reading them.
struct Packer {
    // Not owned. The buffer must hold the complete walk, since pos grows with each field and is
    // not compared with a size.
    UINT8 *img;
    UINT32 pos;
    bool save;

    // The one place where data moves; the other methods end here, so pos advances equally in both
    // directions. When loading, the image is only read.
    void bytes(void *p, UINT32 n)
    {
        if (save) {
            std::memcpy(img + pos, p, n);
        } else {
            std::memcpy(p, img + pos, n);
        }
        pos += n;
    }
    void u8(UINT8 &v) { bytes(&v, 1); }
    template <class T>
    void u32(T &v)
    {
        // Stops the build if a field changes width, which would otherwise lose bits without
        // notice. Signed fields pass through as bit patterns, so -1 is stored as four 0xff bytes.
        static_assert(sizeof(T) == 4);
        UINT8 b[4];
        if (save) {
            const UINT32 x = (UINT32)v;
            b[0] = (UINT8)x;
            b[1] = (UINT8)(x >> 8);
            b[2] = (UINT8)(x >> 16);
            b[3] = (UINT8)(x >> 24);
        }
        bytes(b, 4);
        if (!save) {
            // Assembled from bytes so that the image reads the same on any host: 0x78, 0x56, 0x34,
            // 0x12 give 0x12345678.
            v = (T)(b[0] | (b[1] << 8) | ((UINT32)b[2] << 16) | ((UINT32)b[3] << 24));
        }
    }
    void u16(UINT16 &v)
    {
        UINT8 b[2] = {(UINT8)v, (UINT8)(v >> 8)};
        bytes(b, 2);
        if (!save) {
            v = (UINT16)(b[0] | (b[1] << 8));
        }
    }
    template <class T, size_t N>
    void u32s(T (&a)[N])
    {
        for (T &v : a) {
            u32(v);
        }
    }
};

// From vram_offset to bustype: the part every version from 1 shares.
void walk_state(Packer &p, CirrusVGAState *s)
{
    p.u32(s->vram_offset);
    p.u32(s->vram_size);
    p.u32(s->lfb_addr);
    p.u32(s->lfb_end);
    p.u32(s->map_addr);
    p.u32(s->map_end);
    p.u32(s->lfb_vram_mapped);
    p.u32(s->bios_offset);
    p.u32(s->bios_size);
    p.u32(s->it_shift);
    p.u32(s->latch);
    p.u8(s->sr_index);
    p.bytes(s->sr, 256);
    p.u8(s->gr_index);
    p.bytes(s->gr, 256);
    p.u8(s->ar_index);
    p.bytes(s->ar, 21);
    p.u32(s->ar_flip_flop);
    p.u8(s->cr_index);
    p.bytes(s->cr, 256);
    p.u8(s->msr);
    p.u8(s->fcr);
    p.u8(s->st00);
    p.u8(s->st01);
    p.u8(s->dac_state);
    p.u8(s->dac_sub_index);
    p.u8(s->dac_read_index);
    p.u8(s->dac_write_index);
    p.bytes(s->dac_cache, 3);
    p.u32(s->dac_8bit);
    p.bytes(s->palette, 768);
    p.u32(s->bank_offset);
    p.u32(s->vga_io_memory);
    p.u16(s->vbe_index);
    for (UINT16 &r : s->vbe_regs) {
        p.u16(r);
    }
    p.u32(s->vbe_start_addr);
    p.u32(s->vbe_line_offset);
    p.u32(s->vbe_bank_mask);
    p.u32s(s->font_offsets);
    p.u32(s->graphic_mode);
    p.u8(s->shift_control);
    p.u8(s->double_scan);
    p.u32(s->line_offset);
    p.u32(s->line_compare);
    p.u32(s->start_addr);
    p.u32(s->plane_updated);
    p.u32(s->last_line_offset);
    p.u8(s->last_cw);
    p.u8(s->last_ch);
    p.u32(s->last_width);
    p.u32(s->last_height);
    p.u32(s->last_scr_width);
    p.u32(s->last_scr_height);
    p.u32(s->last_depth);
    p.u8(s->cursor_start);
    p.u8(s->cursor_end);
    p.u32(s->cursor_offset);
    p.u32s(s->invalidated_y_table);
    p.u32s(s->last_palette);
    p.u32s(s->last_ch_attr);
    p.u32(s->cirrus_linear_io_addr);
    p.u32(s->cirrus_linear_bitblt_io_addr);
    p.u32(s->cirrus_mmio_io_addr);
    p.u32(s->cirrus_addr_mask);
    p.u32(s->linear_mmio_mask);
    p.u8(s->cirrus_shadow_gr0);
    p.u8(s->cirrus_shadow_gr1);
    p.u8(s->cirrus_hidden_dac_lockindex);
    p.u8(s->cirrus_hidden_dac_data);
    p.u32s(s->cirrus_bank_base);
    p.u32s(s->cirrus_bank_limit);
    p.bytes(s->cirrus_hidden_palette, 48);
    p.u32(s->hw_cursor_x);
    p.u32(s->hw_cursor_y);
    p.u32(s->cirrus_blt_pixelwidth);
    p.u32(s->cirrus_blt_width);
    p.u32(s->cirrus_blt_height);
    p.u32(s->cirrus_blt_dstpitch);
    p.u32(s->cirrus_blt_srcpitch);
    p.u32(s->cirrus_blt_fgcol);
    p.u32(s->cirrus_blt_bgcol);
    p.u32(s->cirrus_blt_dstaddr);
    p.u32(s->cirrus_blt_srcaddr);
    p.u8(s->cirrus_blt_mode);
    p.u8(s->cirrus_blt_modeext);
    p.bytes(s->cirrus_bltbuf, CIRRUS_BLTBUFSIZE);
    p.u32(s->cirrus_srcptr);
    p.u32(s->cirrus_srcptr_end);
    p.u32(s->cirrus_srccounter);
    p.u32(s->last_hw_cursor_size);
    p.u32(s->last_hw_cursor_x);
    p.u32(s->last_hw_cursor_y);
    p.u32(s->last_hw_cursor_y_start);
    p.u32(s->last_hw_cursor_y_end);
    p.u32(s->real_vram_size);
    p.u32(s->device_id);
    p.u32(s->bustype);
}

// Values outside the common part, present only in the current version. They follow the window
// address, so the walk must already stand behind it.
void walk_controls(Packer &p)
{
    p.u8(cirrusvga.videowindow_dblbuf_index);
    p.u8(cirrusvga.graphics_dblbuf_index);
    p.u32(cirrusvga_wab_59e1);
    p.u32(cirrusvga_wab_51e1);
    p.u32(cirrusvga_wab_5be1);
    p.u32(cirrusvga_wab_40e1);
    // The image spends four bytes on this value, so it passes through a 32-bit local; only the low
    // eight bits are kept on the way back.
    UINT32 w46e8 = cirrusvga_wab_46e8;
    p.u32(w46e8);
    cirrusvga_wab_46e8 = (UINT8)w46e8;
    p.u32(cirrusvga_melcowab_ofs);
    p.u32(cirrusvga_wab_42e1);
}

void load_version0(const UINT8 *img, CirrusVGAState *s)
{
    s->latch = 0;
    s->sr_index = img[4];
    std::memcpy(s->sr, img + 5, 256);
    s->gr_index = img[0x105];
    s->cirrus_shadow_gr0 = img[0x106];
    s->cirrus_shadow_gr1 = img[0x107];
    // Registers 0 and 1 are not stored as such. Their places hold the full shadow values, from
    // which the low four bits are restored just below: a shadow of 0x3c gives gr[0x00] = 0x0c.
    std::memcpy(s->gr + 2, img + 0x108, 254);
    s->gr[0x00] = s->cirrus_shadow_gr0 & 0x0f;
    s->gr[0x01] = s->cirrus_shadow_gr1 & 0x0f;
    s->ar_index = img[0x206];
    std::memcpy(s->ar, img + 0x207, 21);
    // The Packer serves only to decode the 32-bit values at set positions. The cast is harmless
    // because save is false, so img is never written.
    Packer p{const_cast<UINT8 *>(img), 0x21c, false};
    p.u32(s->ar_flip_flop);
    s->cr_index = img[0x220];
    std::memcpy(s->cr, img + 0x221, 256);
    s->msr = img[0x321];
    s->fcr = img[0x322];
    s->st00 = img[0x323];
    s->st01 = img[0x324];
    s->dac_state = img[0x325];
    s->dac_sub_index = img[0x326];
    s->dac_read_index = img[0x327];
    s->dac_write_index = img[0x328];
    std::memcpy(s->dac_cache, img + 0x329, 3);
    std::memcpy(s->palette, img + 0x32c, 768);
    p.pos = 0x62c;
    p.u32(s->bank_offset);
    s->cirrus_hidden_dac_lockindex = img[0x630];
    s->cirrus_hidden_dac_data = img[0x631];
    p.pos = 0x632;
    p.u32(s->hw_cursor_x);
    p.u32(s->hw_cursor_y);
    std::memcpy(s->vram_ptr, img + 0x63a, VRAM_IMAGE);
}

// Values that size or index memory are the running model's, or kept inside
// the buffers they point into.
void sanitize(CirrusVGAState *s)
{
    pc98_cirrus_vga_setvramsize();
    s->bank_offset = std::clamp<SINT32>(s->bank_offset, 0, 0x10000);
    for (UINT b = 0; b < 2; b++) {
        // A bank that starts at or past the end of video memory falls back to the beginning. The
        // limit is real_vram_size as it stands after the call above.
        if (s->cirrus_bank_base[b] >= s->real_vram_size) {
            s->cirrus_bank_base[b] = 0;
        }
    }
    // The positions must satisfy srcptr <= srcptr_end <= CIRRUS_BLTBUFSIZE. If they don't, for
    // example 5000 and 4096, all three values go to zero, which leaves no buffered data pending.
    if (s->cirrus_srcptr_end > CIRRUS_BLTBUFSIZE || s->cirrus_srcptr > s->cirrus_srcptr_end) {
        s->cirrus_srcptr = 0;
        s->cirrus_srcptr_end = 0;
        s->cirrus_srccounter = 0;
    }
    s->cirrus_blt_pixelwidth = std::clamp(s->cirrus_blt_pixelwidth, 1, 4);
    s->cirrus_blt_width = std::clamp(s->cirrus_blt_width, 1, 8192);
    // a line of a processor transfer never exceeds the buffer
    if (s->cirrus_blt_mode & CIRRUS_BLTMODE_MEMSYSDEST) {
        // The constant is cast because std::clamp needs all three arguments to have one type.
        s->cirrus_blt_dstpitch = std::clamp(s->cirrus_blt_dstpitch, 0, (int)CIRRUS_BLTBUFSIZE);
    } else if (s->cirrus_srcptr != s->cirrus_srcptr_end) {
        s->cirrus_blt_srcpitch = std::clamp(s->cirrus_blt_srcpitch, 0, (int)CIRRUS_BLTBUFSIZE);
    }
    s->cirrus_blt_mode &= (UINT8)~CIRRUS_BLTMODE_BACKWARDS;
}

}  // namespace

void pc98_cirrus_vga_save(void)
{
    // Clears what an earlier, longer image may have left, so the bytes behind a short one are
    // zero.
    std::memset(cirrusvga_statsavebuf, 0, sizeof(cirrusvga_statsavebuf));
    Packer p{cirrusvga_statsavebuf, 0, true};
    UINT32 version = VERSION;
    p.u32(version);
    if (vramptr == nullptr || cirrusvga_opaque == nullptr) {
        // Without an engine the image ends after this tag, six bytes in all. The loader looks for
        // the other tag, "en", before it reads further.
        p.bytes(const_cast<char *>("di"), 2);
        return;
    }
    p.bytes(const_cast<char *>("en"), 2);
    p.bytes(vramptr, VRAM_IMAGE);
    walk_state(p, &cirrusvga);
    p.u32(vq7clvga.VRAMWindowAddr3);
    walk_controls(p);
}

void pc98_cirrus_vga_load(void)
{
    if (vramptr == nullptr || cirrusvga_opaque == nullptr) {
        return;
    }
    CirrusVGAState *s = &cirrusvga;
    UINT8 *img = cirrusvga_statsavebuf;
    Packer p{img, 0, false};
    UINT32 version = 0;
    p.u32(version);
    if (version == 0) {
        load_version0(img, s);
    } else if (version == 1 || version == 2 || (version == VERSION && std::memcmp(img + 4, "en", 2) == 0)) {
        if (version == VERSION) {
            p.pos += 2;
        }
        p.bytes(vramptr, VRAM_IMAGE);
        walk_state(p, s);
        // Version 2 added this address at the end of the common part, so for version 1 the present
        // value stays.
        if (version >= 2) {
            p.u32(vq7clvga.VRAMWindowAddr3);
        }
        if (version == VERSION) {
            walk_controls(p);
            cirrusvga_melcowab_ofs = std::min<UINT32>(cirrusvga_melcowab_ofs, 0xff);
        }
    }
    s->vram_ptr = vramptr;
    if (!vq7clvga.enabled) {
        // not fitted: the registers wait in the engine; a later bind resets them
        return;
    }
    // Has to come before the bank pointers are updated, since they should be built from values
    // already in range.
    sanitize(s);
    // The image holds no function pointer, so the operation starts as the no-op instead of
    // whatever was selected before the load.
    s->cirrus_rop = cirrus_bitblt_rop_nop;
#if !defined(VQ7_I286)
    pcidev.devices[pcidev_cirrus_deviceid].regwfn = pcidev_cirrus_cfgreg_w;
#endif
    pc98_cirrus_vga_updatePCIaddr();
    // Replaces the mode just read from the image with -1.
    s->graphic_mode = -1;
    cirrus_update_bank_ptr(s, 0);
    cirrus_update_bank_ptr(s, 1);
    cirrusvga_updated = 1;
    vq7wab.realWidth = 0;
    vq7wab.realHeight = 0;
    vq7wab.paletteChanged = 1;
}
