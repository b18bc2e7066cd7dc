// GD54xx engine state: registers, memory decoding, transfer engine and display.
// The field order follows the packed state image.
#pragma once

#include "common/vq7types.h"

// Declares the state that the engine's parts share, together with the functions and tables through
// which they work on it. Register values and transfer parameters are kept in one CirrusVGAState,
// which the functions mostly take as a pointer, while the board values and the video memory
// pointer are globals. The raster tables hold functions of two fixed signatures that receive this
// state along with pointers into memory. The save code walks the fields one by one, so their
// widths are part of the stored format.
struct CirrusVGAState;
// These five are declared ahead of the struct because its hook members use them as default values.
UINT8 cirrus_retrace(CirrusVGAState *s);
void cirrus_update_retrace_info(CirrusVGAState *s);
int cirrus_get_bpp(CirrusVGAState *s);
void cirrus_get_resolution(CirrusVGAState *s, int *width, int *height);
void cirrus_get_offsets(CirrusVGAState *s, UINT32 *line_offset, UINT32 *start_addr, UINT32 *line_compare);

// dst and src already point at the first pixel to handle, widths are in bytes, and pitches are
// signed so that rows can be walked upward. Expansion and pattern loops ignore srcpitch.
typedef void (*cirrus_bitblt_rop_t)(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch,
                                    int srcpitch, int bltwidth, int bltheight);
// Has no source parameters, as the colour comes from cirrus_blt_fgcol.
typedef void (*cirrus_fill_t)(CirrusVGAState *s, UINT8 *dst, int dst_pitch, int width, int height);

constexpr UINT32 CIRRUS_VRAM_BUFFER = 0x800000;   // the host buffer behind every model's VRAM
// Also the length of the buffer field in the saved image, so a new value changes that layout.
constexpr UINT32 CIRRUS_BLTBUFSIZE = 8192;
constexpr UINT32 CIRRUS_BLT_LIMIT = 0x400000;     // rectangles are checked against 4 MB

// GR30 bits
constexpr UINT8 CIRRUS_BLTMODE_BACKWARDS = 0x01;
constexpr UINT8 CIRRUS_BLTMODE_MEMSYSDEST = 0x02;
constexpr UINT8 CIRRUS_BLTMODE_MEMSYSSRC = 0x04;
constexpr UINT8 CIRRUS_BLTMODE_TRANSPARENTCOMP = 0x08;
// A two-bit field, not a flag: mask it and compare all four values, 0x00, 0x10, 0x20 and 0x30.
constexpr UINT8 CIRRUS_BLTMODE_PIXELWIDTHMASK = 0x30;
constexpr UINT8 CIRRUS_BLTMODE_PATTERNCOPY = 0x40;
constexpr UINT8 CIRRUS_BLTMODE_COLOREXPAND = 0x80;
// GR31 bits
constexpr UINT8 CIRRUS_BLT_BUSY = 0x01;
constexpr UINT8 CIRRUS_BLT_START = 0x02;
constexpr UINT8 CIRRUS_BLT_RESET = 0x04;
constexpr UINT8 CIRRUS_BLT_FIFOUSED = 0x10;
constexpr UINT8 CIRRUS_BLT_AUTOSTART = 0x80;
// GR33 bits
constexpr UINT8 CIRRUS_BLTMODEEXT_SOURCEDWORDGRANULARITY = 0x01;
// Makes the transparent expansions draw the zero bits, in the background colour. The opaque
// expansions do not look at it.
constexpr UINT8 CIRRUS_BLTMODEEXT_COLOREXPINV = 0x02;
constexpr UINT8 CIRRUS_BLTMODEEXT_SOLIDFILL = 0x04;
constexpr UINT8 CIRRUS_BLTMODEEXT_DWORDGRANULARITY = 0x10;

// A new field is not saved until walk_state or walk_controls names it, and naming it there changes
// the image format.
struct CirrusVGAState {
    // A host address, absent from the saved image; loading sets it from vramptr again.
    UINT8 *vram_ptr;
    UINT32 vram_offset;
    UINT32 vram_size;
    UINT32 lfb_addr;
    UINT32 lfb_end;
    UINT32 map_addr;
    UINT32 map_end;
    UINT32 lfb_vram_mapped;
    UINT32 bios_offset;
    UINT32 bios_size;
    UINT32 it_shift;
    UINT32 latch;
    UINT8 sr_index;
    UINT8 sr[256];
    UINT8 gr_index;
    // The raster loops read some entries directly: 0x2f for the left skip, 0x34 and 0x35 for the
    // transparent colour.
    UINT8 gr[256];
    UINT8 ar_index;
    UINT8 ar[21];
    int ar_flip_flop;
    UINT8 cr_index;
    UINT8 cr[256];
    UINT8 msr;
    UINT8 fcr;
    UINT8 st00;
    UINT8 st01;
    UINT8 dac_state;
    UINT8 dac_sub_index;
    UINT8 dac_read_index;
    UINT8 dac_write_index;
    UINT8 dac_cache[3];
    UINT32 dac_8bit;
    UINT8 palette[768];
    // Signed, and held between 0 and 0x10000 by the load of a saved state.
    SINT32 bank_offset;
    UINT32 vga_io_memory;
    UINT16 vbe_index;
    UINT16 vbe_regs[10];
    UINT32 vbe_start_addr;
    UINT32 vbe_line_offset;
    UINT32 vbe_bank_mask;
    UINT32 font_offsets[2];
    SINT32 graphic_mode;
    UINT8 shift_control;
    UINT8 double_scan;
    UINT32 line_offset;
    UINT32 line_compare;
    UINT32 start_addr;
    UINT32 plane_updated;
    UINT32 last_line_offset;
    UINT8 last_cw;
    UINT8 last_ch;
    UINT32 last_width;
    UINT32 last_height;
    UINT32 last_scr_width;
    UINT32 last_scr_height;
    UINT32 last_depth;
    UINT8 cursor_start;
    UINT8 cursor_end;
    UINT32 cursor_offset;
    UINT32 invalidated_y_table[64];
    UINT32 last_palette[256];
    // Takes 64000 bytes of the saved image, four for each entry.
    UINT32 last_ch_attr[16000];
    UINT32 cirrus_linear_io_addr;
    UINT32 cirrus_linear_bitblt_io_addr;
    UINT32 cirrus_mmio_io_addr;
    UINT32 cirrus_addr_mask;
    UINT32 linear_mmio_mask;
    // Full values behind gr[0] and gr[1]; the version 0 loader derives those two from the low four
    // bits of the shadows.
    UINT8 cirrus_shadow_gr0;
    UINT8 cirrus_shadow_gr1;
    UINT8 cirrus_hidden_dac_lockindex;
    UINT8 cirrus_hidden_dac_data;
    UINT32 cirrus_bank_base[2];
    UINT32 cirrus_bank_limit[2];
    UINT8 cirrus_hidden_palette[48];
    UINT32 hw_cursor_x;
    UINT32 hw_cursor_y;
    // Bytes per pixel, kept from 1 to 4 on loading.
    int cirrus_blt_pixelwidth;
    int cirrus_blt_width;
    int cirrus_blt_height;
    int cirrus_blt_dstpitch;
    int cirrus_blt_srcpitch;
    // The low byte is the first byte of a pixel in memory: 0x00123456 at 24 bits is written as
    // 0x56, 0x34, 0x12, and at 8 bits only 0x56 is used.
    UINT32 cirrus_blt_fgcol;
    UINT32 cirrus_blt_bgcol;
    UINT32 cirrus_blt_dstaddr;
    // In pattern operations the low three bits also choose the pattern row to begin with.
    UINT32 cirrus_blt_srcaddr;
    UINT8 cirrus_blt_mode;
    UINT8 cirrus_blt_modeext;
    // A host function address and therefore not saved; a load into an enabled engine sets it to
    // cirrus_bitblt_rop_nop.
    cirrus_bitblt_rop_t cirrus_rop;
    UINT8 cirrus_bltbuf[CIRRUS_BLTBUFSIZE];
    // Being offsets and not pointers, these can be saved as they are. The start must not exceed
    // the end, nor the end CIRRUS_BLTBUFSIZE; equal values mean nothing is pending.
    UINT32 cirrus_srcptr;       // positions in cirrus_bltbuf
    UINT32 cirrus_srcptr_end;
    UINT32 cirrus_srccounter;
    UINT32 last_hw_cursor_size;
    UINT32 last_hw_cursor_x;
    UINT32 last_hw_cursor_y;
    UINT32 last_hw_cursor_y_start;
    UINT32 last_hw_cursor_y_end;
    UINT32 real_vram_size;
    int device_id;
    int bustype;
    // This and the next index are saved with the board controls, not with the fields above, so
    // older images do not carry them.
    UINT8 videowindow_dblbuf_index;
    UINT8 graphics_dblbuf_index;
    // The default values fill the hooks when an object is constructed. Clearing the whole struct
    // with memset afterwards would erase them and leave null function pointers.
    UINT8 (*retrace)(CirrusVGAState *s) = cirrus_retrace;
    void (*update_retrace_info)(CirrusVGAState *s) = cirrus_update_retrace_info;
    int (*get_bpp)(CirrusVGAState *s) = cirrus_get_bpp;
    void (*get_resolution)(CirrusVGAState *s, int *width, int *height) = cirrus_get_resolution;
    void (*get_offsets)(CirrusVGAState *s, UINT32 *, UINT32 *, UINT32 *) = cirrus_get_offsets;
};

extern CirrusVGAState cirrusvga;
// Also set after a state load, since the restored memory holds a different picture.
extern int cirrusvga_updated;       // accelerator picture changed since the last frame
// Limited to 0xff when read from a saved image.
extern UINT32 cirrusvga_melcowab_ofs;  // port offset of the board ports
// Null means there is no engine: saving then writes only a short marker, and loading returns at
// once.
extern UINT8 *vramptr;              // CIRRUS_VRAM_BUFFER bytes while the engine exists

// Board control values (low byte significant).
extern UINT32 cirrusvga_wab_40e1;
extern UINT32 cirrusvga_wab_42e1;
extern UINT32 cirrusvga_wab_51e1;
extern UINT32 cirrusvga_wab_59e1;
extern UINT32 cirrusvga_wab_5be1;

UINT vga_convert_ioport(UINT port);
UINT8 vga_ioport_read(CirrusVGAState *s, UINT port);
void vga_ioport_write(CirrusVGAState *s, UINT port, UINT8 value);
UINT8 vga_ioport_read_wrap(UINT port);
void vga_ioport_write_wrap(UINT port, UINT8 value);

// Graphics-controller write hook of the transfer engine; returns true when
// the register file stores the value itself.
bool cirrus_hook_write_gr(CirrusVGAState *s, UINT index, UINT8 value);

// Memory decoding.
void cirrus_update_memory_access(CirrusVGAState *s);
// bank is 0 or 1, the index into cirrus_bank_base and cirrus_bank_limit. Loading calls it for both
// after the bases have been checked.
void cirrus_update_bank_ptr(CirrusVGAState *s, UINT bank);
void pc98_cirrus_vga_setvramsize(void);
void pc98_cirrus_vga_updatePCIaddr(void);
void pc98_cirrus_setMMIOWindowAddr(void);
void cirrus_windowfn_install(void);
void cirrus_linear_writeb(UINT32 addr, UINT8 value);
UINT8 vga_mem_readb(CirrusVGAState *s, UINT32 offset);
void vga_mem_writeb(CirrusVGAState *s, UINT32 offset, UINT8 value);
UINT8 cirrus_vga_mem_readb(UINT32 addr);
void cirrus_mem_writeb_mode4and5_8bpp(CirrusVGAState *s, UINT mode, UINT32 offset, UINT8 value);
void cirrus_mem_writeb_mode4and5_16bpp(CirrusVGAState *s, UINT mode, UINT32 offset, UINT8 value);

// Transfer engine.
void cirrus_bitblt_start(CirrusVGAState *s);
void cirrus_bitblt_fgcol(CirrusVGAState *s);
void cirrus_bitblt_bgcol(CirrusVGAState *s);
void cirrus_bitblt_dblbufferswitch(CirrusVGAState *s);
int cirrus_bitblt_common_patterncopy(CirrusVGAState *s, const UINT8 *pattern);
void cirrus_bitblt_reset(CirrusVGAState *s);
void cirrus_bitblt_cputovideo_next(CirrusVGAState *s);
void cirrus_bitblt_videotocpu_next(CirrusVGAState *s);
void cirrus_mmio_blt_write(CirrusVGAState *s, UINT offset, UINT8 value);
UINT8 cirrus_mmio_blt_read(CirrusVGAState *s, UINT offset);

// Raster operations.
extern UINT8 rop_to_index[256];
// Call this before indexing the tables below through rop_to_index; until then the array is zero
// and selects row 0, which clears the destination.
void rop_to_index_init(void);
extern const cirrus_bitblt_rop_t cirrus_fwd_rop[16];
extern const cirrus_bitblt_rop_t cirrus_bkwd_rop[16];
// The second index is 0 for 8-bit and 1 for 16-bit pixels, unlike the tables with four columns,
// where it is bytes per pixel less one.
extern const cirrus_bitblt_rop_t cirrus_fwd_transp_rop[16][2];
extern const cirrus_bitblt_rop_t cirrus_bkwd_transp_rop[16][2];
extern const cirrus_bitblt_rop_t cirrus_patternfill[16][4];
extern const cirrus_bitblt_rop_t cirrus_colorexpand_transp[16][4];
extern const cirrus_bitblt_rop_t cirrus_colorexpand[16][4];
extern const cirrus_bitblt_rop_t cirrus_colorexpand_pattern_transp[16][4];
extern const cirrus_bitblt_rop_t cirrus_colorexpand_pattern[16][4];
extern const cirrus_fill_t cirrus_fill[16][4];
// Has the common signature, so it can stand in a table or in cirrus_rop and spare callers a null
// test.
void cirrus_bitblt_rop_nop(CirrusVGAState *s, UINT8 *dst, const UINT8 *src, int dstpitch, int srcpitch,
                           int bltwidth, int bltheight);

// Frame renderer.
int cirrusvga_drawGraphic(void);
