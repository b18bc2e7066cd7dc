// libFuzzer harness of the hard-disk image readers: the first input byte
// picks the format and the side (IDE or SCSI), the rest becomes the image
// file, which is opened on a unit and read, written and formatted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cpucore.h"
#include "fdd/sxsi.h"
#include "pccore.h"
#include "x/sysmng.h"
#include "x/timemng.h"

// What the unit table reaches of the machine.
I386CORE i386core;
VQ7CFG vq7cfg;
void nevent_setbyms(NEVENTID, SINT32, NEVENTCB, NEVENTPOSITION) {}
void sysmng_updatecaption(UINT8) {}
int timemng_gettime(_SYSTIME *t) {
    memset(t, 0, sizeof(*t));
    return SUCCESS;
}
// CD units are fuzzed by their own harness.
BOOL sxsicd_open(SXSIDEV, const char *) {
    return FAILURE;
}
void ideio_notify(UINT8, UINT) {}
void ideio_mediachange(UINT8) {}

namespace {

std::string scratchdir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/vq7fuzzhdXXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            abort();
        }
        dir = tmpl;
    }
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const struct {
        const char *ext;
        UINT8 unit;
    } kinds[] = {
        {"thd", 0x00}, {"nhd", 0x00}, {"hdi", 0x00}, {"slh", 0x00},
        {"vhd", 0x00}, {"hdd", 0x20}, {"hds", 0x20}, {"hdn", 0x20},
    };
    if (size < 1) {
        return 0;
    }
    // every byte moved is charged to the processor's clock: a new input
    // starts from a full slice, as the machine's next slice would
    CPU_REMAINCLOCK = 0;
    const auto &k = kinds[data[0] % (sizeof(kinds) / sizeof(kinds[0]))];
    vq7cfg.rascsi92 = (data[0] >> 7) & 1;
    std::string path = scratchdir() + "/img." + k.ext;
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    sxsi_initialize();
    sxsi_setdevtype(k.unit, SXSIDEV_HDD);
    if (sxsi_devopen(k.unit, path.c_str()) == SUCCESS) {
        SXSIDEV s = sxsi_getptr(k.unit);
        static UINT8 buf[4 * 0x8000 + 16];
        const FILEPOS probe[] = {0, 1, s->totals - 1, s->totals, -1, s->totals / 2};
        for (FILEPOS pos : probe) {
            sxsi_read(k.unit, pos, buf, s->size);
            sxsi_read(k.unit, pos, buf, 3 * static_cast<UINT>(s->size) + 5);
            sxsi_write(k.unit, pos, buf, s->size);
            sxsi_format(k.unit, pos);
        }
        sxsi_allflash();
        sxsi_read(k.unit, 0, buf, s->size);
    }
    sxsi_alltrash();
    return 0;
}
