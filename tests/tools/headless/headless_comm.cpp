// Communication ports and host fonts: no host ends, so every port is the
// null device and no host font exists.
#include "x/commng.h"
#include "x/fontmng.h"

namespace {

// Stands in for serial ports and host fonts on a machine that has neither. Every commng_create
// call returns the one static com_nc, whose handlers drop writes, deliver no data and answer with
// fixed values, so ports hold no state of their own. The font calls hand out null handles and null
// glyph data, and the size calls then fail.
UINT nc_read(COMMNG self, UINT8 *data)
{
    (void)self;
    (void)data;
    return 0;
}

UINT nc_write(COMMNG self, UINT8 data)
{
    (void)self;
    (void)data;
    return 0;
}

UINT nc_one(COMMNG self)
{
    (void)self;
    return 1;
}

void nc_none(COMMNG self)
{
    (void)self;
}

UINT8 nc_getstat(COMMNG self)
{
    (void)self;
    return 0xf0;
}

intptr_t nc_msg(COMMNG self, UINT msg, intptr_t param)
{
    (void)self;
    (void)msg;
    (void)param;
    return 0;
}

_COMMNG com_nc = {COMCONNECT_OFF, nc_read, nc_write, nc_one, nc_none, nc_none,
                  nc_one, nc_getstat, nc_msg, nc_none, 0, 0, 0};

}  // namespace

void commng_initialize(void)
{
}

COMMNG commng_create(UINT device, BOOL onReset)
{
    (void)device;
    (void)onReset;
    return &com_nc;
}

void commng_destroy(COMMNG hdl)
{
    // In com_nc every slot of this signature is nc_none, so releasing it frees nothing and the
    // shared object stays valid for other holders.
    if (hdl != nullptr && hdl->release != nullptr) {
        hdl->release(hdl);
    }
}

int fontmng_init(void)
{
    return SUCCESS;
}

void fontmng_setdeffontname(const char *name)
{
    (void)name;
}

FNTMNG fontmng_create(int size, UINT type, const char *fontface)
{
    (void)size;
    (void)type;
    (void)fontface;
    return nullptr;
}

void fontmng_destroy(FNTMNG hdl)
{
    (void)hdl;
}

FNTDAT fontmng_get(FNTMNG hdl, const char *str)
{
    (void)hdl;
    (void)str;
    return nullptr;
}

int fontmng_getsize(FNTMNG hdl, const char *str, POINT_T *pt)
{
    (void)str;
    (void)pt;
    // pt is left unwritten on both results, so a caller must not read it.
    return hdl ? SUCCESS : FAILURE;
}

int fontmng_getdrawsize(FNTMNG hdl, const char *str, POINT_T *pt)
{
    (void)str;
    (void)pt;
    return hdl ? SUCCESS : FAILURE;
}
