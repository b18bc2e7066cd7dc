#include "cpustep_ports.h"

#include <cstdio>
#include <cstdlib>

#include "io/iocore.h"

namespace {

const std::vector<bool> *logged;

// The dispatcher has charged the bus time already.
void cpustep_out(UINT port, UINT8 dat) {
    if (logged != nullptr && (*logged)[port & 0xffff]) printf("port=0x%04X value=0x%02X\n", port & 0xffff, dat);
}

UINT8 cpustep_inp(UINT) { return 0xff; }

}  // namespace

void cpustep_ports_log(const std::vector<bool> *ports) { logged = ports; }

void cpustep_ports_attach() {
    // two fresh pages (the system one and the common one) instead of those
    // the devices made private
    if (iocore_build() != SUCCESS) {
        fprintf(stderr, "cpustep: no memory for the port tables\n");
        exit(2);
    }
    const IOOUT out[] = {cpustep_out};
    const IOINP inp[] = {cpustep_inp};
    iocore_attachcmnoutex(0, 0, out, 1);
    iocore_attachcmninpex(0, 0, inp, 1);
    iocore.splitwide = true;
}
