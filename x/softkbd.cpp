// Lock-key lamps of the software keyboard. The software keyboard window is
// not part of this build, so the lamps are shown nowhere.
#include "x/softkbd.h"

void softkbd_led(UINT8 led)
{
    (void)led;
}
