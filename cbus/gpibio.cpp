// GPIB board: no bus is modelled. The ROM is read whole before it is placed,
// so a short file leaves memory and the page mask as they were.
#include "cbus/gpibio.h"

#include <cstring>

#include "cpucore.h"
#include "io/iocore.h"
#include "pccore.h"
#include "x/fileaccess.h"

_GPIB gpib;

namespace {

constexpr UINT32 GPIB_ROMADDR = 0xd4000;
constexpr UINT32 GPIB_INFOPTR = 0x05c2;
int cmd;

UINT irqcode(UINT irq) {
    switch (irq) {
    case 10:
        return 1;
    case 12:
        return 2;
    case 13:
        return 3;
    default:
        return 0;
    }
}

UINT8 setting() {
    return (UINT8)(((irqcode(gpib.irq) << 6) | (gpib.mode << 5) | gpib.gpibaddr) & 0xff);
}

void gpib_oreg(UINT, UINT8) {}
UINT8 gpib_ireg(UINT) { return 0xff; }

// Command 11h then 10h marks the guest's GPIB information block.
void gpib_ob(UINT, UINT8 dat) {
    if (dat == 0x11) {
        cmd = (cmd == 0) ? 1 : 0;
        return;
    }
    if (dat == 0x10 && cmd == 1) {
        const UINT32 seg = mem[GPIB_INFOPTR] | (mem[GPIB_INFOPTR + 1] << 8);
        const UINT32 off = mem[GPIB_INFOPTR + 2] | (mem[GPIB_INFOPTR + 3] << 8);
        const UINT32 lin = seg * 16 + off;
        // a guest pointer: the two bytes must lie in memory
        if (lin + 3 < sizeof(mem)) {
            mem[lin + 2] = 0x3f;
            mem[lin + 3] = 0x7f;
        }
    }
    cmd = 0;
}

UINT8 gpib_i99(UINT) { return setting(); }

UINT8 gpib_i9b(UINT) {
    return (UINT8)((gpib.ifcflag ? 0x00 : 0x80) | (setting() & 0x7f));
}

void attachblock(UINT base) {
    for (UINT i = 0; i < 16; i++) {
        iocore_attachout(base + i, (i == 0x0b) ? gpib_ob : gpib_oreg);
        iocore_attachinp(base + i, gpib_ireg);
    }
}

} // namespace

void gpibio_initialize(void) {}

void gpibio_shutdown(void) {}

void gpibio_reset(const VQ7CFG* cfg) {
    gpib.enable = 0;
    if (!(cfg->memsw[3] & 0x20)) {
        return;
    }
    char path[MAX_PATH];
    getbiospath(path, "gpib.rom", sizeof(path));
    FILEH fh = file_open_rb(path);
    if (fh == nullptr) {
        return;
    }
    static UINT8 rom[GPIB_ROMSIZE];
    const UINT got = file_read(fh, rom, sizeof(rom));
    file_close(fh);
    if (got != sizeof(rom)) {
        return;
    }
    std::memcpy(mem + GPIB_ROMADDR, rom, sizeof(rom));
    gpib.irq = cfg->gpibirq;
    gpib.mode = cfg->gpibmode;
    gpib.gpibaddr = cfg->gpibaddr;
    gpib.ifcflag = 0;
    gpib.exiobase = cfg->gpibexio;
    gpib.enable = 1;
    CPU_RAM_D0 &= ~0x0030;
}

void gpibio_bind(void) {
    if (!gpib.enable) {
        return;
    }
    attachblock(0xc0);
    iocore_attachinp(0x99, gpib_i99);
    iocore_attachinp(0x9b, gpib_i9b);
    if (gpib.exiobase) {
        attachblock(gpib.exiobase);
    }
}
