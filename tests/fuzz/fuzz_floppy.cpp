// libFuzzer harness of the floppy image readers: the input becomes an image
// file that is mounted as each format and then read, searched, written and
// formatted through the drive operations, with controller fields taken from
// the input's first bytes (cylinders up to 255 included).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diskimage/fddfile.h"
#include "io/fdc.h"
#include "pccore.h"

// The controller record the image operations take their addressing from.
_FDC fdc;
VQ7CFG vq7cfg;

namespace {

std::string scratchdir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/vq7fuzzfdXXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            abort();
        }
        dir = tmpl;
    }
    return dir;
}

void operate(const uint8_t *data, size_t size) {
    const uint8_t k0 = size > 0 ? data[0] : 0;
    const uint8_t k1 = size > 1 ? data[1] : 0;
    memset(&fdc, 0, sizeof(fdc));
    fdc.ctrlfd = (k0 & 1) ? 1 : 2;
    fdc.rpm[0] = (k0 >> 1) & 1;
    fdc.mf = (k0 & 4) ? 0xff : ((k0 & 8) ? 0x40 : 0x00);
    fdc.mt = k0 & 0x80;
    for (UINT cyl = 0; cyl < 3; cyl++) {
        for (UINT hd = 0; hd < 2; hd++) {
            fdc.ncn = static_cast<UINT8>(cyl);
            fdc.hd = static_cast<UINT8>(hd);
            fdd_seek();
            fdc.crcn = 0;
            for (UINT i = 0; i < 4; i++) {
                fdd_readid();
            }
            for (UINT r = 0; r < 4; r++) {
                fdc.treg[0] = static_cast<UINT8>(cyl);
                fdc.hd = static_cast<UINT8>(hd);
                fdc.C = static_cast<UINT8>(cyl);
                fdc.H = static_cast<UINT8>(hd);
                fdc.R = static_cast<UINT8>(r + (k1 & 0x0f));
                fdc.N = static_cast<UINT8>((r + (k1 >> 4)) & 0x0f);
                fdc.eot = static_cast<UINT8>(r);
                fdd_seeksector();
                fdd_read();
                memset(fdc.buf, 0x5a, sizeof(fdc.buf));
                fdd_write();
            }
        }
    }
    // a format of track 1 with sizes from the input
    fdc.treg[0] = 0;
    fdc.hd = 1;
    fdc.N = size > 2 ? data[2] : 2;
    fdc.sc = size > 3 ? data[3] : 8;
    fdc.d = 0xe5;
    if (fdd_formatinit() == SUCCESS) {
        for (UINT i = 0; i < 40 && fdd_isformating(); i++) {
            const UINT8 id[4] = {0, 1, static_cast<UINT8>(i + 1), fdc.N};
            fdd_formating(id);
        }
    }
    // a format left unfinished, then the drive moved to a cylinder from the
    // input (up to 255) and a new format whose start result is ignored, as a
    // careless caller would: every ID is passed on all the same
    const UINT8 cyl = size > 4 ? data[4] : 255;
    fdc.treg[0] = 0;
    fdc.hd = 0;
    fdc.sc = 8;
    if (fdd_formatinit() == SUCCESS) {
        const UINT8 id[4] = {0, 0, 1, fdc.N};
        fdd_formating(id);
    }
    fdc.ncn = cyl;
    fdc.hd = (size > 5) ? (data[5] & 1) : 1;
    fdd_seek();
    fdc.treg[0] = cyl;
    fdd_formatinit();
    for (UINT i = 0; i < fdc.sc; i++) {
        const UINT8 id[4] = {cyl, fdc.hd, static_cast<UINT8>(i + 1), fdc.N};
        fdd_formating(id);
    }
    fdc.C = cyl;
    fdc.H = fdc.hd;
    fdc.R = 1;
    fdd_read();
    fdd_write();
    fdd_readid();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const struct {
        const char *name;
        UINT32 ftype;
    } kinds[] = {
        {"img.d88", FTYPE_D88}, {"img.dcp", FTYPE_DCP}, {"img.fdd", FTYPE_VFDD},
        {"img.nfd", FTYPE_NFD}, {"img.fdi", FTYPE_FDI},
    };
    fddfile_initialize();
    for (const auto &k : kinds) {
        std::string path = scratchdir() + "/" + k.name;
        FILE *f = fopen(path.c_str(), "wb");
        if (f == nullptr) {
            abort();
        }
        fwrite(data, 1, size, f);
        fclose(f);
        if (fdd_set(0, path.c_str(), k.ftype, 0) == SUCCESS) {
            operate(data, size);
        }
        fdd_eject(0);
    }
    return 0;
}
