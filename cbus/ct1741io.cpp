// Sound Blaster 16 DSP: not fitted in this build, so it never takes a DMA channel.
#include "cbus/ct1741io.h"

void ct1741_initialize(UINT rate)
{
    (void)rate;
}

UINT8 ct1741dmafunc(UINT8 action)
{
    (void)action;
    return 0;
}
