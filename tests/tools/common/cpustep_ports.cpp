#include "cpustep_ports.h"

#include <cstdio>

#include "cpucore.h"
#include "io/iocore.h"

namespace {

const std::vector<bool> *logged;

// every access still costs the bus time, as on the machine
void charge() { CPU_REMAINCLOCK -= iocore.busclock; }

void write_bytes(UINT port, UINT32 value, UINT bytes) {
    charge();
    if (logged == nullptr) return;
    for (UINT i = 0; i < bytes; i++) {
        const UINT p = (port + i) & 0xffff;
        if ((*logged)[p]) printf("port=0x%04X value=0x%02X\n", p, (value >> (8 * i)) & 0xff);
    }
}

}  // namespace

void cpustep_ports_log(const std::vector<bool> *ports) { logged = ports; }

// The linker's names for the wrapped iocore_out8 ... iocore_inp32.
extern "C" {
void __wrap__Z11iocore_out8jj(UINT port, UINT dat) { write_bytes(port, dat, 1); }
void __wrap__Z12iocore_out16jj(UINT port, UINT dat) { write_bytes(port, dat, 2); }
void __wrap__Z12iocore_out32jj(UINT port, UINT32 dat) { write_bytes(port, dat, 4); }
UINT8 __wrap__Z11iocore_inp8j(UINT) {
    charge();
    return 0xff;
}
UINT16 __wrap__Z12iocore_inp16j(UINT) {
    charge();
    return 0xffff;
}
UINT32 __wrap__Z12iocore_inp32j(UINT) {
    charge();
    return 0xffffffff;
}
}
