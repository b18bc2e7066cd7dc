// Communication ports: each emulated port gets the host end its settings
// name (a serial device, a MIDI output, the printer-port sound adapter), or
// the null device, which accepts every byte and produces none.
#include "x/commng.h"

#include "generic/cmjasts.h"
#include "x/cmmidi.h"
#include "x/cmserial.h"
#include "x/oscfg.h"

namespace {

// One record serves every port without a host end. That works because its operations ignore self
// and keep no state, and because release does nothing, so commng_destroy may be called on it any
// number of times.
_COMMNG com_nc = {COMCONNECT_OFF, commng_ncread, commng_ncwrite, commng_ncready, commng_ncnone,
                  commng_ncnone, commng_ncready, commng_ncgetstat, commng_ncmsg, commng_ncnone,
                  0, 0, 0};

const COMCFG *settings(UINT device)
{
    switch (device) {
        case COMCREATE_SERIAL:
        case COMCREATE_PC9861K1:
        case COMCREATE_PC9861K2:
            // The three serial device numbers are 0, 1 and 2 and double as the index into com[].
            return &vq7oscfg.com[device];
        case COMCREATE_MPU98II:
            return &vq7oscfg.mpu;
        case COMCREATE_SMPU98_A:
            return &vq7oscfg.smpuA;
        case COMCREATE_SMPU98_B:
            return &vq7oscfg.smpuB;
        default:
            return nullptr;
    }
}

}  // namespace

void commng_initialize(void)
{
    cmmidi_initailize();
}

COMMNG commng_create(UINT device, BOOL onReset)
{
    if (device == COMCREATE_PRINTER) {
        if (vq7oscfg.jastsnd) {
            COMMNG ret = cmjasts_create();
            if (ret != nullptr) {
                return ret;
            }
        }
        return &com_nc;
    }
    const COMCFG *cfg = settings(device);
    if (cfg == nullptr) {
        return &com_nc;
    }
    COMMNG ret = nullptr;
    if (cfg->port >= COMPORT_COM1 && cfg->port <= COMPORT_COM4) {
        // Null tells the caller that this port would open a host device, which must not happen
        // during a reset; the null device would be mistaken for a finished port.
        if (onReset) {
            return nullptr;
        }
        ret = cmserial_create(cfg->port, cfg->param, cfg->speed);
    } else if (cfg->port == COMPORT_MIDI) {
        if (onReset) {
            return nullptr;
        }
        ret = cmmidi_create(device, cfg->mout, cfg->min, cfg->mdl);
        if (ret != nullptr) {
            ret->msg(ret, COMMSG_MIMPIDEFFILE, (intptr_t)cfg->def);
            ret->msg(ret, COMMSG_MIMPIDEFEN, (intptr_t)cfg->def_en);
        }
    }
    // A device that could not be opened ends up here as the null device, so callers outside a
    // reset need no null check.
    return (ret != nullptr) ? ret : &com_nc;
}

void commng_destroy(COMMNG hdl)
{
    if (hdl != nullptr && hdl->release != nullptr) {
        hdl->release(hdl);
    }
}
