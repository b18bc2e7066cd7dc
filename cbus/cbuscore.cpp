// C-bus device tables: every non-sound expansion device's reset and bind in a
// fixed order, and the sound boards' four-port register groups.
#include "cbus/cbuscore.h"
#include "cbus/gpibio.h"
#include "cbus/ideio.h"
#include "cbus/mpu98ii.h"
#include "cbus/pc9861k.h"
#include "cbus/scsiio.h"
#include "cbus/smpu98.h"
#include "io/bmsio.h"
#include "io/iocore.h"
#include "io/pegc.h"
#include "network/lgy98.h"
#include "network/net.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"

namespace {

// The accelerator is reset before the relay but bound after it.
constexpr IORESETFN resetfn[] = {
    ideio_reset,
    vq7net_reset,
    lgy98_reset,
    pc98_cirrus_vga_reset,
    vq7wab_reset,
    scsiio_reset,
    pc9861k_reset,
    gpibio_reset,
#if defined(VQ7_IA32)
    pegc_reset,
#endif
    mpu98ii_reset,
    smpu98_reset,
    bmsio_reset,
};

constexpr IOCBFN bindfn[] = {
    ideio_bind,
    vq7net_bind,
    lgy98_bind,
    vq7wab_bind,
    pc98_cirrus_vga_bind,
    scsiio_bind,
    pc9861k_bind,
    gpibio_bind,
#if defined(VQ7_IA32)
    pegc_bind,
#endif
    mpu98ii_bind,
    smpu98_bind,
    bmsio_bind,
};

} // namespace

void cbuscore_reset(const VQ7CFG* pConfig) {
    iocore_cbreset(resetfn, NELEMENTS(resetfn), pConfig);
}

void cbuscore_bind() {
    iocore_cbbind(bindfn, NELEMENTS(bindfn));
}

void cbuscore_attachsndex(UINT port, const IOOUT* out, const IOINP* inp) {
    for (UINT i = 0; i < 4; i++) {
        if (out[i]) {
            iocore_attachsndout(port + i * 2, out[i]);
        }
        if (inp[i]) {
            iocore_attachsndinp(port + i * 2, inp[i]);
        }
    }
}

void cbuscore_detachsndex(UINT port) {
    for (UINT i = 0; i < 4; i++) {
        iocore_detachsndout(port + i * 2);
        iocore_detachsndinp(port + i * 2);
    }
}
