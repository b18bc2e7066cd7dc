// The character generator's font area in mem, its loaders, and the text
// capture of glyph reads.
#pragma once

#include "common/vq7types.h"

constexpr UINT32 FONTMEMORY = 0x110000;       // base of the font area in mem
constexpr UINT32 FONTMEMORY_SIZE = 0x84000;
constexpr UINT32 FONT_BLANK = 0x7fff0;        // slot no reader writes: stays zero

// Offsets within the font area.
constexpr UINT32 FONTADR_ANK16 = 0x80000;
constexpr UINT32 FONTADR_CHRG16 = 0x81000;
constexpr UINT32 FONTADR_ANK8 = 0x82000;
constexpr UINT32 FONTADR_CHRG8 = 0x82008;

// Load-progress bits (parts still to be loaded).
enum {
    FONT_ANK8 = 0x01,
    FONT_ANK16a = 0x02,
    FONT_ANK16b = 0x04,
    FONT_KNJ1 = 0x08,
    FONT_KNJ2 = 0x10,
    FONT_KNJ3 = 0x20,
    FONTLOAD_ANK = FONT_ANK16a | FONT_ANK16b,
    FONTLOAD_KNJ = FONT_KNJ1 | FONT_KNJ2 | FONT_KNJ3,
    FONTLOAD_16 = FONTLOAD_ANK | FONTLOAD_KNJ,
    FONTLOAD_ALL = FONT_ANK8 | FONTLOAD_16
};

enum {
    FONTTYPE_NONE = 0,
    FONTTYPE_PC98 = 1,
    FONTTYPE_V98 = 2,
    FONTTYPE_PC88 = 3,
    FONTTYPE_FM7 = 4,
    FONTTYPE_X1 = 5,
    FONTTYPE_X68 = 6
};

void font_initialize(void);
UINT8 font_load(const char *filename, BOOL force);
void font_setchargraph(BOOL epson);

UINT fontpc98_read(const char *filename, UINT loading);
UINT fontv98_read(const char *filename, UINT loading);
UINT fontpc88_read(const char *filename, UINT loading);
UINT fontfm7_read(const char *filename, UINT loading);
UINT fontx1_read(const char *filename, UINT loading);
UINT fontx68k_read(const char *filename, UINT loading);

// Text capture of the glyphs the guest reads.
typedef void (*HOOKFONTOUT)(const char *text);
extern UINT8 hf_enable;
extern UINT hf_codeul;
extern UINT hf_count;

void hook_fontrom(UINT32 offset);
void hook_fontrom_flush(void);
void hook_fontrom_defenable(void);
void hook_fontrom_defdisable(void);
void hook_fontrom_setoutput(HOOKFONTOUT fn);
void hook_fontrom_defoutput(const char *text);
