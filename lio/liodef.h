// Shared state of one LIO call and the helpers of the service files.
#pragma once

#include "common/vq7types.h"

// Work area in the caller's data segment.
constexpr UINT LIOWORK_OFFSET = 0x0620;
constexpr UINT LIOPALMODE_OFFSET = 0x0A08;

struct LIOWORK {
    UINT8 scrnmode;
    UINT8 pos;
    UINT8 plane;
    UINT8 fgcolor;
    UINT8 bgcolor;
    UINT8 padding;
    UINT8 color[8];
    SINT16 viewx1;
    SINT16 viewy1;
    SINT16 viewx2;
    SINT16 viewy2;
    UINT8 disp;
    UINT8 access;
};
constexpr UINT LIOWORK_SIZE = 24;

enum : UINT8 {
    LIODRAW_PMASK = 0x03,
    LIODRAW_MONO = 0x04,
    LIODRAW_UPPER = 0x20,
    LIODRAW_4BPP = 0x40
};

struct LIODRAW {
    SINT16 x1;
    SINT16 y1;
    SINT16 x2;
    SINT16 y2;
    UINT32 base;
    UINT8 flag;
    UINT8 palmax;
    UINT8 bank;
    UINT8 sbit;
};

struct _GLIO {
    LIOWORK work;
    UINT8 palmode;
    UINT32 wait;
    LIODRAW draw;
};
typedef _GLIO *GLIO;

extern const UINT32 lioplaneadrs[4];

// Reads a parameter block of leng bytes from DS:BX.
void lio_readblock(void *buf, UINT leng);
// Little-endian fields of a parameter block.
inline SINT16 lio_s16(const UINT8 *p) { return (SINT16)(p[0] | (p[1] << 8)); }
inline UINT16 lio_u16(const UINT8 *p) { return (UINT16)(p[0] | (p[1] << 8)); }

void lio_writework(GLIO lio);
void lio_writepalmode(GLIO lio);
void lio_updatedraw(GLIO lio);
void lio_pset(GLIO lio, int x, int y, UINT8 color);
// Planes drawn by one call: single plane 1, else 3 or 4.
UINT lio_planes(const _GLIO *lio);
// Byte offset of the dot row y within a plane.
UINT lio_rowaddr(const _GLIO *lio, int y);

UINT8 lio_ginit(GLIO lio);
UINT8 lio_gscreen(GLIO lio);
UINT8 lio_gview(GLIO lio);
UINT8 lio_gcolor1(GLIO lio);
UINT8 lio_gcolor2(GLIO lio);
UINT8 lio_gcls(GLIO lio);
UINT8 lio_gpset(GLIO lio);
UINT8 lio_gline(GLIO lio);
UINT8 lio_gcircle(GLIO lio);
UINT8 lio_gget(GLIO lio);
UINT8 lio_gput1(GLIO lio);
UINT8 lio_gput2(GLIO lio);
UINT8 lio_gpoint2(GLIO lio);
