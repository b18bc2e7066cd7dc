// The accelerator's own window: nothing to show without a screen.
#include "x/wabwnd.h"

void wabwnd_create(void)
{
}

void wabwnd_destroy(void)
{
}

void wabwnd_setsize(int width, int height)
{
    (void)width;
    (void)height;
}

void wabwnd_draw(void)
{
}
