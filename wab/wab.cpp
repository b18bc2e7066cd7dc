// Display relay. No accelerator engine is built, so the relay only records
// the selection and the PC-98 display always stays on the screen.
#include "wab/wab.h"

#include <cstring>

VQ7WAB vq7wab;
VQ7WABCFG vq7wabcfg;
VQ7WABWND vq7wabwnd;

void vq7wab_init(void)
{
    std::memset(&vq7wab, 0, sizeof(vq7wab));
}

void vq7wab_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    vq7wab.relay = 0;
    vq7wab.relaystateint = 0;
    vq7wab.relaystateext = 0;
    vq7wab.lastWidth = 0;
    vq7wab.lastHeight = 0;
    vq7wab.fps = 60;
}

void vq7wab_bind(void)
{
}

void vq7wab_unbind(void)
{
}

void vq7wab_shutdown(void)
{
}

void vq7wab_setRelayState(UINT8 state)
{
    state &= 3;
    if ((vq7wab.relay & 3) != state) {
        vq7wab.relay = (UINT8)((vq7wab.relay & ~3) | state);
        vq7wab.paletteChanged = 1;
        if (state == 0) {
            vq7wab.lastWidth = 0;
            vq7wab.lastHeight = 0;
        }
    }
}

void vq7wab_setScreenSize(int width, int height)
{
    vq7wab.wndWidth = width;
    vq7wab.wndHeight = height;
    vq7wab.paletteChanged = 1;
}

void vq7wab_drawframe(void)
{
}

void wabrly_initialize(void)
{
}

void wabrly_callback(UINT32 ms)
{
    (void)ms;
}

void wabrlysnd_initialize(UINT rate)
{
    (void)rate;
}

void wabrlysnd_bind(void)
{
}

void wabrlysnd_deinitialize(void)
{
}
