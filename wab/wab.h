// Display relay between the PC-98 display and the window accelerator, and
// the picture the accelerator hands to the front end.
#pragma once

#include "common/bmpdata.h"
#include "common/vq7types.h"

struct VQ7CFG;

// Saved raw as a state section (44 bytes).
struct VQ7WAB {
    UINT8 relay;            // bits 0-1 nonzero: the accelerator is shown
    UINT8 paletteChanged;
    UINT8 reserved[2];
    SINT32 realWidth;
    SINT32 realHeight;
    SINT32 wndWidth;
    SINT32 wndHeight;
    SINT32 fps;
    SINT32 lastWidth;
    SINT32 lastHeight;
    SINT32 relaystateint;
    SINT32 relaystateext;
    SINT32 vramoffs;
};
static_assert(sizeof(VQ7WAB) == 44);

// Saved raw as a state section (28 bytes).
struct VQ7WABCFG {
    SINT32 posx;
    SINT32 posy;
    SINT32 multiwindow;
    SINT32 multithread;
    SINT32 halftone;
    SINT32 forcevga;
    SINT32 readonly;
};
static_assert(sizeof(VQ7WABCFG) == 28);

// The window image the engine renders into: RGB, 8 bits a sample, no alpha.
constexpr int WAB_IMAGE_SIZE = 1600;
constexpr int WAB_IMAGE_STRIDE = WAB_IMAGE_SIZE * 3;

typedef int (*VQ7WAB_DrawFrame)(void);

// The presented accelerator picture (not saved).
struct VQ7WABWND {
    int multiwindow;    // shown in a window of its own
    int ready;          // a frame of a new size may be presented
    void *pWABWnd;      // the front end's separate window, if any
    UINT8 *pPixbuf;     // WAB_IMAGE_SIZE x WAB_IMAGE_SIZE, row stride WAB_IMAGE_STRIDE
    VQ7WAB_DrawFrame drawframe;
};

extern VQ7WAB vq7wab;
extern VQ7WABCFG vq7wabcfg;
extern VQ7WABWND vq7wabwnd;

void vq7wab_init(void);
void vq7wab_reset(const VQ7CFG *cfg);
void vq7wab_bind(void);
void vq7wab_unbind(void);
void vq7wab_shutdown(void);
void vq7wab_setRelayState(UINT8 state);
void vq7wab_setScreenSize(int width, int height);
void vq7wab_setScreenSizeMT(int width, int height);
void vq7wab_resetscreensize(void);
void vq7wab_drawframe(void);
void vq7wab_forceupdate(void);
// A BMP image of the presented picture: the caller frees *pal and *pixels
// with delete[]; 0 on success.
int vq7wab_getbmp(BMPFILE *bf, BMPINFO *bi, UINT8 **pal, UINT8 **pixels);
int vq7wab_writebmp(const char *path);

void wabrly_initialize(void);
void wabrly_callback(UINT32 ms);
void wabrly_switch(void);
void wabrlysnd_initialize(UINT rate);
void wabrlysnd_bind(void);
void wabrlysnd_deinitialize(void);
void wabrlysnd_play(UINT ch, UINT play);

// The built-in relay click, a RIFF WAVE image.
extern const UINT8 *const relay1;
extern const UINT relay1_size;
