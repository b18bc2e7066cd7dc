// PC-9801-14 board: not built, so its timer never counts.
#include "cbus/board14.h"

UINT16 board14_pitcount(void)
{
    return 0;
}

void board14_allkeymake(void)
{
}
