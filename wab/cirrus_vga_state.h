// GD54xx engine state: the register file as the guest sees it.
#pragma once

#include "common/vq7types.h"

struct CirrusVGAState;
UINT8 cirrus_retrace(CirrusVGAState *s);
void cirrus_update_retrace_info(CirrusVGAState *s);

struct CirrusVGAState {
    UINT8 sr_index;
    UINT8 sr[256];
    UINT8 gr_index;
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
    UINT8 palette[768];
    UINT8 cirrus_shadow_gr0;
    UINT8 cirrus_shadow_gr1;
    UINT8 cirrus_hidden_dac_lockindex;
    UINT8 cirrus_hidden_dac_data;
    UINT8 cirrus_hidden_palette[48];
    UINT32 hw_cursor_x;
    UINT32 hw_cursor_y;
    int device_id;
    int bustype;
    UINT8 graphics_dblbuf_index;
    UINT8 (*retrace)(CirrusVGAState *s) = cirrus_retrace;
    void (*update_retrace_info)(CirrusVGAState *s) = cirrus_update_retrace_info;
};

extern CirrusVGAState cirrusvga;
extern int cirrusvga_updated;       // accelerator picture changed since the last frame
extern UINT32 cirrusvga_melcowab_ofs;  // port offset of the board ports

UINT vga_convert_ioport(UINT port);
UINT8 vga_ioport_read(CirrusVGAState *s, UINT port);
void vga_ioport_write(CirrusVGAState *s, UINT port, UINT8 value);
UINT8 vga_ioport_read_wrap(UINT port);
void vga_ioport_write_wrap(UINT port, UINT8 value);

// Graphics-controller write hook of the transfer engine; returns true when
// the register file stores the value itself.
bool cirrus_hook_write_gr(CirrusVGAState *s, UINT index, UINT8 value);
