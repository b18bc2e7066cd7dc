// AMD-98 board: not built, so it holds no host-rate data.
#include "cbus/amd98.h"

void amd98_initialize(UINT rate)
{
    (void)rate;
}

void amd98_deinitialize(void)
{
}
