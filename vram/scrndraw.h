// Frame composer: converts the changed lines of the index planes through the
// host palette into the locked host surface.
#pragma once

#include "common/vq7types.h"

constexpr UINT SURFACE_WIDTH = 640;
constexpr UINT SURFACE_HEIGHT = 480;
constexpr UINT SURFACE_SIZE = SURFACE_WIDTH * SURFACE_HEIGHT;

extern UINT8 vq7_vram[2][SURFACE_SIZE];
extern UINT8 vq7_tram[SURFACE_SIZE];
extern UINT8 renewal_line[SURFACE_HEIGHT];
extern UINT8 redrawpending;
extern BOOL bPreEnable;
extern BOOL bVFEnable;
extern BOOL bVFImport;

void scrndraw_initialize(void);
void scrndraw_updateallline(void);
void scrndraw_changepalette(void);
void scrndraw_redraw(void);
UINT8 scrndraw_draw(UINT8 redraw);
