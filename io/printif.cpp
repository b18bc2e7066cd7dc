/*
 * Passes bytes written to port 40h on to a host printer channel, opened by the first write and
 * dropped at reset or shutdown, and builds the status byte of port 42h from DIP switches, clock
 * mode, model and CPU type.
 */
#include "io/printif.h"

#include "cpucore.h"
#include "io/iocore.h"
#include "pccore.h"
#include "x/commng.h"

namespace {

COMMNG cm_prt;

void printif_release(void)
{
    commng_destroy(cm_prt);
    // Cleared so that the next byte written to port 40h opens a new channel instead of using the
    // destroyed one.
    cm_prt = nullptr;
}

}  // namespace

void prt_o40(UINT port, UINT8 dat)
{
    if (!cm_prt) {
        cm_prt = commng_create(COMCREATE_PRINTER, FALSE);
    }
    if (cm_prt) {
        cm_prt->write(cm_prt, dat);
    }
}

UINT8 prt_i42(UINT port)
{
    UINT8 ret = 0x84;  // printer ready
    if (pccore.dipsw[0] & 0x80) {
        ret |= 0x08;
    }
    if (pccore.dipsw[0] & 0x04) {
        ret |= 0x10;
    }
    if (pccore.cpumode & CPUMODE_8MHZ) {
        ret |= 0x20;
    }
    if (pccore.model & PCMODEL_EPSON) {
        if (pccore.dipsw[2] & 0x80) {
            ret |= 0x02;
        }
    } else if (CPU_TYPE & 0x01) {
        ret |= 0x02;
    }
    return ret;
}

void printif_reset(const VQ7CFG *cfg)
{
    printif_release();
}

void printif_bind(void)
{
    static const IOOUT outs[4] = {prt_o40, nullptr, nullptr, nullptr};
    static const IOINP inps[4] = {nullptr, prt_i42, nullptr, nullptr};

    iocore_attachsysoutex(0x40, 0x0CF1, outs, 4);
    iocore_attachsysinpex(0x40, 0x0CF1, inps, 4);
}

void printif_finalize(void)
{
    printif_release();
}
