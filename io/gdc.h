// The two uPD7220 display controllers (master: text, slave: graphics), their
// mode flip-flops, display timing and palette registers.
#pragma once

#include <array>

#include "common/vq7types.h"
#include "common/bmpdata.h"

// Holds the display state shared by the controllers, the palette code and the slave's drawing. gdc
// keeps both controllers' registers, the timing and the palettes, while gdcs carries flags that
// report changes. Parameters sit in a controller's `para` at the GDC_ positions: gdc_updateclock
// takes the SYNC bytes of the master from there, and the slave's write command its cursor, mask
// and figure words. A palette change raises gdcs.palchange, and slave drawing marks its page in
// gdcs.grphdisp and keeps gdc.s_drawing set until its time event ends. The static_asserts stop the
// build when a structure's size changes.
struct VQ7CFG;

enum {
    GDCWORK_MASTER = 0,
    GDCWORK_SLAVE = 1
};

// Positions in the parameter area `para`.
enum {
    // The distance to the next position is the room for a block: GDC_VECTW has 43 - 32 = 11 bytes,
    // exactly one GDCVECT.
    GDC_SYNC = 0,
    GDC_ZOOM = 8,
    GDC_CSRFORM = 9,
    GDC_SCROLL = 12,
    GDC_TEXTW = 20,
    GDC_PITCH = 28,
    GDC_LPEN = 29,
    GDC_VECTW = 32,
    GDC_CSRW = 43,
    GDC_MASK = 46,
    GDC_CSRR = 48,
    GDC_WRITE = 53,
    GDC_CODE = 54,
    GDC_TERMDATA = 56
};

// Command bytes.
enum {
    CMD_RESET = 0x00,
    CMD_SYNC_OFF = 0x0e,
    CMD_SYNC_ON = 0x0f,
    CMD_START = 0x6b,
    CMD_ZOOM = 0x46,
    CMD_PITCH = 0x47,
    CMD_CSRW = 0x49,
    CMD_MASK = 0x4a,
    CMD_CSRFORM = 0x4b,
    CMD_VECTW = 0x4c,
    CMD_TEXTE = 0x68,
    CMD_VECTE = 0x6c,
    CMD_SCROLL = 0x70,
    CMD_TEXTW = 0x78,
    CMD_LPEN = 0xc0,
    CMD_CSRR = 0xe0
};

// Layer flags of gdcs.textdisp / gdcs.grphdisp.
enum {
    GDCSCRN_REDRAW = 0x01,
    GDCSCRN_REDRAW2 = 0x03,
    GDCSCRN_ALLDRAW = 0x04,
    GDCSCRN_MAKE = 0x05,
    GDCSCRN_ALLDRAW2 = 0x0c,
    GDCSCRN_EXT = 0x40,
    GDCSCRN_ENABLE = 0x80
};

// Bit numbers of gdc.display.
enum {
    GDCDISP_PLAZMA = 0,
    GDCDISP_ANALOG = 1,
    GDCDISP_PLAZMA2 = 2,
    GDCDISP_31 = 7
};

// Bit numbers of gdc.analog.
enum {
    GDCANALOG_16 = 0,
    GDCANALOG_256 = 1,
    GDCANALOG_256E = 2
};

// Colour bits of a digital palette code.
enum {
    GDC_DEGBBIT = 1,
    GDC_DEGRBIT = 2,
    GDC_DEGGBIT = 4
};

// Figure parameters, as laid out at GDC_VECTW (11 bytes, words low byte first).
struct GDCVECT {
    // Bits 0-2 give the direction. The words change meaning with the figure: a line takes DC as
    // its step count, an arc takes D as radius and DM as first step, a rectangle takes D and D2 as
    // its sides.
    UINT8 ope;
    UINT8 DC[2];
    UINT8 D[2];
    UINT8 D2[2];
    UINT8 D1[2];
    UINT8 DM[2];
};
static_assert(sizeof(GDCVECT) == 11);

struct _GDCDATA {
    UINT8 para[256];
    UINT16 fifo[32];    // bit 8 set: command byte
    UINT16 cnt;
    UINT8 ptr;
    UINT8 rcv;
    UINT8 snd;
    UINT8 cmd;
    UINT8 paracb;
    UINT8 reserved;
};
static_assert(sizeof(_GDCDATA) == 328);
typedef _GDCDATA *GDCDATA;

struct _GDC {
    _GDCDATA m;
    _GDCDATA s;
    UINT8 mode1;
    UINT8 mode2;
    UINT8 clock;
    UINT8 crt15khz;
    UINT8 m_drawing;
    UINT8 s_drawing;
    UINT8 vsync;
    UINT8 vsyncint;
    UINT8 display;
    UINT8 bitac;
    UINT8 ff2;
    UINT8 reserved;
    SINT32 analog;
    SINT32 palnum;
    UINT8 degpal[4];
    RGB32 anapal[16];
    UINT32 dispclock;
    UINT32 vsyncclock;
    UINT32 rasterclock;
    UINT32 hsyncclock;
    // Lines per second; vclock is frames per second times ten. At 24 kHz with 106 characters and
    // 440 lines, 2631575 / 106 = 24826 and 248260 / 440 = 564, so 56.4 Hz.
    UINT32 hclock;
    UINT32 vclock;
    // Palette bytes as written: 16 entries of 3 bytes, then 256 entries of 4 bytes from offset 48,
    // which makes 48 + 1024 = 1072.
    UINT8 anareg[1072];
};
static_assert(sizeof(_GDC) == 1840);

struct _GDCS {
    // Bit 0 picks the graphics page the slave draws into.
    UINT8 access;
    UINT8 disp;
    UINT8 textdisp;
    UINT8 msw_accessable;
    UINT8 grphdisp;
    UINT8 palchange;
    UINT8 mode2;
};
static_assert(sizeof(_GDCS) == 7);

struct GDCCMD {
    UINT8 pos;
    UINT8 outdatas;
    UINT8 indatas;
    UINT8 flag;
};

struct GDCCLK {
    UINT32 clock;
    UINT minx;
    UINT maxx;
    UINT miny;
    UINT maxy;
};

extern _GDC gdc;
extern _GDCS gdcs;
extern const std::array<GDCCMD, 256> gdc_cmd;
extern const std::array<std::array<UINT8, 56>, 2> gdc_dirtyflag;
extern const GDCCLK gdcclk[3];
extern const UINT8 defdegpal[4];
extern const UINT16 defanapal[16];

// Engine and operations.
void gdc_work(int id);
void gdc_forceready(int id);
void gdc_vectreset(_GDCDATA *item);
void gdc_restorekacmode(void);
void gdc_analogext(BOOL extend);
void gdc_biosreset(void);
void gdc_reset(const VQ7CFG *cfg);
void gdc_bind(void);
UINT32 gdc_updateclock(void);

// Ports 60h-6Eh, A0h-A6h, 9A0h, 9A8h.
void gdc_o60(UINT port, UINT8 dat);
void gdc_o62(UINT port, UINT8 dat);
void gdc_o64(UINT port, UINT8 dat);
void gdc_o68(UINT port, UINT8 dat);
void gdc_o6a(UINT port, UINT8 dat);
void gdc_o6e(UINT port, UINT8 dat);
UINT8 gdc_i60(UINT port);
UINT8 gdc_i62(UINT port);
UINT8 gdc_i68(UINT port);
UINT8 gdc_i6a(UINT port);
void gdc_oa0(UINT port, UINT8 dat);
void gdc_oa2(UINT port, UINT8 dat);
void gdc_oa4(UINT port, UINT8 dat);
void gdc_oa6(UINT port, UINT8 dat);
UINT8 gdc_ia0(UINT port);
UINT8 gdc_ia2(UINT port);
UINT8 gdc_ia4(UINT port);
UINT8 gdc_ia6(UINT port);
void gdc_o9a0(UINT port, UINT8 dat);
UINT8 gdc_i9a0(UINT port);
void gdc_o9a8(UINT port, UINT8 dat);
UINT8 gdc_i9a8(UINT port);

// Palette registers (ports A8h-AEh).
void gdc_oa8(UINT port, UINT8 dat);
void gdc_oaa(UINT port, UINT8 dat);
void gdc_oac(UINT port, UINT8 dat);
void gdc_oae(UINT port, UINT8 dat);
#if defined(VQ7_IA32)
UINT8 gdc_ia8(UINT port);
UINT8 gdc_iaa(UINT port);
UINT8 gdc_iac(UINT port);
UINT8 gdc_iae(UINT port);
#endif
void gdc_setdegitalpal(int color, UINT8 value);
void gdc_setdegpalpack(int index, UINT8 value);
void gdc_setanalogpal(int color, int component, UINT8 value);
void gdc_setanalogpalall(const UINT16 *table);
void gdc_paletteinit(void);
