// libFuzzer harness of one CD image reader, chosen at build time by
// VQ7_CDFUZZ_KIND (0 plain, 1 CUE, 2 CloneCD, 3 Media Descriptor, 4 Nero).
// Plain and Nero inputs are the image itself; for the three formats with a
// description file the input is a 2-byte little-endian length, that many
// bytes of description, then the data file. The mounted disc is read in
// every way the controllers and the CD-DA player use it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cpucore.h"
#include "diskimage/cd/cdda.h"
#include "fdd/sxsi.h"
#include "fdd/sxsicd.h"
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
void ideio_notify(UINT8, UINT) {}
void ideio_mediachange(UINT8) {}

namespace {

struct KIND {
    const char *sheet;      // the file that is opened
    const char *data;       // the data file beside it, or null
};
constexpr KIND kinds[] = {
    {"img.iso", nullptr}, {"img.cue", "d.bin"}, {"img.ccd", "img.img"}, {"img.mds", "img.mdf"}, {"img.nrg", nullptr},
};
constexpr KIND kind = kinds[VQ7_CDFUZZ_KIND];

std::string scratchdir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/vq7fuzzcdXXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            abort();
        }
        dir = tmpl;
    }
    return dir;
}

void put(const std::string &path, const uint8_t *data, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        abort();
    }
    fwrite(data, 1, size, f);
    fclose(f);
}

void probe(SXSIDEV s) {
    static UINT8 buf[4 * 2448 + 16];
    const FILEPOS at[] = {0, 1, s->totals - 1, s->totals, s->totals + 1, -1, s->totals / 2};
    for (FILEPOS pos : at) {
        sxsi_read(s->drv, pos, buf, 2048);
        sxsi_read(s->drv, pos, buf, 3 * 2048 + 5);
        sxsicd_readraw(s, pos, buf);
        UINT size = 0;
        sxsicd_readraw_forhash(s, pos, buf, &size);
        if (size > SXSICD_HASHMAX) {
            abort();
        }
    }
    UINT n;
    CDTRK trk = sxsicd_gettrk(s, &n);
    if (trk == nullptr || n == 0 || n > 99 || trk[n].point != 0xAA) {
        abort();
    }
    for (UINT i = 0; i <= n; i++) {
        sxsicd_trackbypos(trk, n, trk[i].pos);
        sxsicd_trackbysec(trk, n, trk[i].str_sec);
        sxsi_read(s->drv, trk[i].pos, buf, 2048);
        sxsicd_readraw(s, trk[i].str_sec, buf);
    }
    static SINT32 pcm[2 * 1500];
    for (UINT rate : {44100u, 22050u, 48000u}) {
        for (BOOL skip : {FALSE, TRUE}) {
            // the player adds into a buffer the sound stream clears each time
            std::memset(pcm, 0, sizeof(pcm));
            UINT32 curpos = trk[0].pos;
            UINT32 length = 3;
            UINT bufrem = 0;
            static UINT8 dabuf[2352];
            const CDDAPOS pos = {&curpos, &length, &bufrem, dabuf};
            cdda_getpcm(s, &pos, pcm, 1500, rate, 128, skip);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // every byte read is charged to the processor's clock: a new input
    // starts from a full slice, as the machine's next slice would
    CPU_REMAINCLOCK = 0;
    const std::string dir = scratchdir();
    if (kind.data != nullptr) {
        if (size < 2) {
            return 0;
        }
        size_t sheet = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
        put(dir + "/" + kind.sheet, data + 2, sheet);
        put(dir + "/" + kind.data, data + 2 + sheet, size - 2 - sheet);
    } else {
        put(dir + "/" + kind.sheet, data, size);
    }
    sxsi_initialize();
    sxsi_setdevtype(2, SXSIDEV_CDROM);
    const std::string path = dir + "/" + kind.sheet;
    if (sxsi_devopen(2, path.c_str()) == SUCCESS) {
        SXSIDEV s = sxsi_getptr(2);
        probe(s);
        sxsi_allflash();
        UINT8 buf[2048];
        sxsi_read(2, 0, buf, sizeof(buf));
    }
    sxsi_alltrash();
    return 0;
}
