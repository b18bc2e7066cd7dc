// Optional post-processing of the graphic layer: a short chain of image
// filters over the palette colours of the graphic index plane.
#pragma once

#include "common/vq7types.h"

// The struct stays incomplete here, so callers can only hold a pointer to the manager and must
// reach its fields through the functions below.
struct VF_Mng_t;
typedef VF_Mng_t *h_VideoFilterMng;

enum VFE_Type_t {
    VFE_TYPE_THRU = 0,
    VFE_TYPE_NP = 1,
    VFE_TYPE_DDOWN = 2,
    VFE_TYPE_GREY = 3,
    VFE_TYPE_GAMMA = 4,
    VFE_TYPE_ROTATEH = 5,
    VFE_TYPE_HSVSMOOTH = 6,
    VFE_TYPE_RGBSMOOTH = 7
};

// Both values have bit 25 set, so neither can equal a packed 24-bit RGB colour, which ends at
// 0xffffff.
enum {
    VF_COLOR_TRANSPARENT = 0x2000000,
    VF_COLOR_OUTOFRANGE = 0x2000001
};

// The manager the machine creates at initialisation.
extern h_VideoFilterMng hVFMng1;

// maxRadius and maxSample are 8-bit, so neither limit can pass 255, while the size limits reach
// 65535.
h_VideoFilterMng VideoFilter_Init(UINT16 maxWidth, UINT16 maxHeight, UINT8 maxRadius, UINT8 maxSample);
void VideoFilter_Deinit(h_VideoFilterMng h);
void VideoFilter_SetSize(h_VideoFilterMng h, UINT16 width, UINT16 height);

void VideoFilterMng_LoadSetting(h_VideoFilterMng h, BOOL enable, UINT8 profileCount, UINT8 profileNo);
void VideoFilter_LoadProfile(h_VideoFilterMng h, UINT8 profileNo, UINT8 filterCount, UINT8 outputNo);
void VideoFilter_LoadFilter(h_VideoFilterMng h, UINT8 profileNo, UINT8 filterNo, const UINT32 *params);
void VideoFilterMng_SaveSetting(h_VideoFilterMng h, BOOL *enable, UINT8 *profileCount, UINT8 *profileNo);
// The Save calls put their output pointers straight after the handle and the indices last, the
// reverse of the Load calls, so an argument list cannot be copied from one to the other.
void VideoFilter_SaveProfile(h_VideoFilterMng h, UINT8 *filterCount, UINT8 *outputNo, UINT8 profileNo);
void VideoFilter_SaveFilter(h_VideoFilterMng h, UINT32 *params, UINT8 profileNo, UINT8 filterNo);

BOOL VideoFilter_GetEnable(h_VideoFilterMng h);
void VideoFilter_SetEnable(h_VideoFilterMng h, BOOL enable);
void VideoFilter_SetProfileNo(h_VideoFilterMng h, UINT8 profileNo);
BOOL VideoFilter_GetProfileNo(h_VideoFilterMng h);

void VideoFilter_Import98(h_VideoFilterMng h, const UINT8 *plane, UINT8 *lineFlags, BOOL pal256);
void VideoFilter_Calc(h_VideoFilterMng h);
void VideoFilter_PutDest(h_VideoFilterMng h, void *out, UINT x, UINT y, UINT bytesPerDot);
void VideoFilter_PutSrc(h_VideoFilterMng h, void *out, UINT x, UINT y, UINT bytesPerDot);
void VideoFilter_ExportDest(h_VideoFilterMng h, void *buf, UINT bytesPerDot, UINT rowBytes);
const void *VideoFilter_GetDest(h_VideoFilterMng h);
// Depth is given in bits here but in bytes in VideoFilter_ExportDest: a 32-bit picture passes 32
// to this call and 4 to that one.
void VideoFilter_Import(h_VideoFilterMng h, const void *buf, UINT bitsPerDot, UINT rowBytes);
void VideoFilter_SetSrcRGB(h_VideoFilterMng h, UINT x, UINT y, UINT32 rgb);
void VideoFilter_SetSrcRGB_d(h_VideoFilterMng h, UINT x, UINT y, UINT8 r, UINT8 g, UINT8 b);
void VideoFilter_SetSrcHSV(h_VideoFilterMng h, UINT x, UINT y, UINT32 hsv);
void VideoFilter_SetSrcHSV_d(h_VideoFilterMng h, UINT x, UINT y, UINT16 hue, UINT8 sat, UINT8 val);
