// Communication ports. The serial, MIDI and printer-port back ends are not
// part of this build, so every port is the null device: it accepts every
// byte and produces none.
#include "x/commng.h"

namespace {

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

UINT nc_ready(COMMNG self)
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

_COMMNG com_nc = {COMCONNECT_OFF, nc_read, nc_write, nc_ready, nc_none, nc_none,
                  nc_ready, nc_getstat, nc_msg, nc_none, 0, 0, 0};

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
    if (hdl != nullptr && hdl->release != nullptr) {
        hdl->release(hdl);
    }
}
