// Bus-mouse interface: the host mouse is read once per frame; the guest
// ports are not decoded in this build.
#include "io/mouseif.h"

#include <cstring>

#include "x/mousemng.h"

_MOUSEIF mouseif;

void mouseif_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    std::memset(&mouseif, 0, sizeof(mouseif));
    mouseif.mouseb = 0xa0;
}

void mouseif_bind(void)
{
}

void mouseif_sync(void)
{
    SINT16 x = 0;
    SINT16 y = 0;
    mouseif.mouseb = mousemng_getstat(&x, &y, TRUE);
    mouseif.x = (SINT16)(mouseif.x + x);
    mouseif.y = (SINT16)(mouseif.y + y);
}
