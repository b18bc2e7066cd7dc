// The chipset's reset and bind tables, run in this fixed order.
#include "io/iocore.h"

#include "pccore.h"
#include "io/artic.h"
#include "io/cgrom.h"
#include "io/cpuio.h"
#include "io/crtc.h"
#include "io/dmac.h"
#include "io/egc.h"
#include "io/emsio.h"
#include "io/epsonio.h"
#include "io/fdc.h"
#include "io/gdc.h"
#include "io/keyboard.h"
#include "io/mouseif.h"
#include "io/necio.h"
#include "io/nmiio.h"
#include "io/pic.h"
#include "io/pit.h"
#include "io/printif.h"
#include "io/serial.h"
#include "io/sysport.h"
#include "io/upd4990.h"
#include "io/vq7sysp.h"
#if !defined(VQ7_I286)
#include "io/pci/pcidev.h"
#endif

// Each device here also has a row in bindfn, while cpuio has a bind row and no reset row. A device
// added to one table usually needs a row in the other, and the counts in the static_assert below
// must then be raised.
static const IORESETFN resetfn[] = {
    cgrom_reset,  crtc_reset,       dmac_reset,    gdc_reset,     fdc_reset,    keyboard_reset,
    nmiio_reset,  pic_reset,        printif_reset, rs232c_reset,  systemport_reset,
    uPD4990_reset, fdd320_reset,    itimer_reset,  mouseif_reset, artic_reset,  egc_reset,
    vq7sysp_reset, necio_reset,     epsonio_reset, emsio_reset,
#if !defined(VQ7_I286)
    pcidev_reset,
#endif
};

static const IOCBFN bindfn[] = {
    cgrom_bind,   cpuio_bind,   crtc_bind,    dmac_bind,    gdc_bind,       fdc_bind,
    keyboard_bind, nmiio_bind,  pic_bind,     printif_bind, rs232c_bind,    systemport_bind,
    uPD4990_bind, fdd320_bind,  itimer_bind,  mouseif_bind, artic_bind,     egc_bind,
    vq7sysp_bind, necio_bind,   epsonio_bind, emsio_bind,
#if !defined(VQ7_I286)
    pcidev_bind,
#endif
};

#if !defined(VQ7_I286)
// pcidev adds one row to each table, giving 21 + 1 resets and 22 + 1 binds. A row added or dropped
// without a matching change here stops the build.
static_assert(NELEMENTS(resetfn) == 22 && NELEMENTS(bindfn) == 23);
#else
static_assert(NELEMENTS(resetfn) == 21 && NELEMENTS(bindfn) == 22);
#endif

void iocore_reset(const VQ7CFG *cfg)
{
    iocore_cbreset(resetfn, NELEMENTS(resetfn), cfg);
}

// The access charge is taken from pccore.multiple before the device bind functions run, so it is
// already current when they do.
void iocore_bind(void)
{
    iocore.busclock = pccore.multiple;
    iocore_cbbind(bindfn, NELEMENTS(bindfn));
}
