// IDE interface: the 256-word IDENTIFY data of hard disks and CD-ROM drives.
#include <array>
#include <cstring>

#include "cbus/ideio_local.h"

namespace {

// Above 65535 x 16 x 255 sectors a disk reports the 255/255 geometry and
// its 48-bit size.
constexpr FILELEN CHS_LIMIT = 267382800;
// 65025 sectors per cylinder. The smallest disk above CHS_LIMIT, 267382801 sectors, gives 4112
// such cylinders.
constexpr UINT32 BIGCYLSIZE = 255 * 255;

typedef std::array<UINT16, 256> IDWORDS;

// Two characters a word, the first in the high byte, padded with spaces.
void putstr(IDWORDS &w, UINT first, UINT words, const char *text) {
    // Text beyond words * 2 characters is cut off. "1.0" at word 10 gives 312Eh, then 3020h, then
    // words of 2020h.
    const size_t len = strlen(text);
    for (UINT i = 0; i < words * 2; i++) {
        const UINT8 c = (i < len) ? static_cast<UINT8>(text[i]) : ' ';
        UINT16 &v = w[first + i / 2];
        v = (i & 1) ? static_cast<UINT16>((v & 0xff00) | c) : static_cast<UINT16>((v & 0x00ff) | (c << 8));
    }
}

// Low word first: 00012345h is stored as 2345h, then 0001h.
void put32(IDWORDS &w, UINT first, UINT32 v) {
    w[first] = static_cast<UINT16>(v);
    w[first + 1] = static_cast<UINT16>(v >> 16);
}

void hddwords(IDWORDS &w, IDEDRV drv, SXSIDEV sxsi, UINT8 unit) {
    w[0] = 0x0040;
    w[1] = sxsi->cylinders;
    w[3] = sxsi->surfaces;
    w[4] = static_cast<UINT16>(sxsi->sectors * 512);
    w[6] = sxsi->sectors;
    putstr(w, 10, 10, "824919341192");
    // Replaces the third word of the string just written at word 10, so it must follow putstr.
    // Unit 1 gives 0031h.
    w[12] = static_cast<UINT16>(0x0030 + unit);
    w[22] = 4;
    putstr(w, 23, 4, "A5U.1200");
    w[47] = 0x8080;
    w[49] = 0x0200;
    w[51] = 0x0278;
    w[53] = 3;
    w[59] = static_cast<UINT16>(0x0100 + drv->mulmode);
    w[64] = 3;
    w[80] = 0x003e;
    if (sxsi->totals <= CHS_LIMIT) {
        putstr(w, 27, 20, "QUANTUM FIREBALL CR");
        const UINT32 total = static_cast<UINT32>(sxsi->cylinders) * sxsi->surfaces * sxsi->sectors;
        UINT16 cyl = 0;
        // The geometry set on the drive may still be zero; cylinders and capacity then stay 0
        // instead of dividing by zero.
        if (drv->surfaces != 0 && drv->sectors != 0) {
            cyl = static_cast<UINT16>(total / drv->surfaces / drv->sectors);
        }
        w[54] = cyl;
        w[55] = drv->surfaces;
        w[56] = drv->sectors;
        // Counts whole cylinders only, so it can fall below the real size: 136000 sectors at 16 x
        // 63 give 134 cylinders and 135072 sectors.
        const UINT32 capacity = static_cast<UINT32>(drv->surfaces) * drv->sectors * cyl;
        put32(w, 57, capacity);
        put32(w, 60, capacity);
        w[82] = 0x4200;
    } else {
        putstr(w, 27, 20, "NYANTUM YARNBALL CR");
        const UINT64 totals = static_cast<UINT64>(sxsi->totals);
        const UINT16 cyl = static_cast<UINT16>(totals / BIGCYLSIZE);
        w[54] = cyl;
        w[55] = 255;
        w[56] = 255;
        put32(w, 57, static_cast<UINT32>(cyl) * BIGCYLSIZE);
        // Words 60 and 61 hold a 28-bit count, so from 2^28 sectors on they stay at 0FFFFFFFh and
        // words 100 to 103 carry the full size.
        if (totals < (1u << 28)) {
            put32(w, 60, static_cast<UINT32>(totals));
        } else {
            w[60] = 0xffff;
            w[61] = 0x0fff;
        }
        w[82] = 0x0200;
        w[83] = 0x4400;
        w[86] = 0x4400;
        for (UINT i = 0; i < 4; i++) {
            w[100 + i] = static_cast<UINT16>(totals >> (16 * i));
        }
    }
}

void cdwords(IDWORDS &w, UINT8 unit) {
    w[0] = 0x8580;
    putstr(w, 10, 10, "1.0");
    w[12] = static_cast<UINT16>(0x0030 + unit);
    putstr(w, 23, 4, "");
    putstr(w, 27, 20, "NEC CD-ROM DRIVE:98");
    w[49] = 0x0200;
    w[51] = 0x0278;
    w[53] = 3;
    w[64] = 3;
    w[80] = 0x003e;
    w[82] = 0x0214;
}

}  // namespace

BOOL ideio_setidentify(IDEDRV drv) {
    const UINT8 unit = ideio_unit(drv);
    SXSIDEV sxsi = sxsi_getptr(unit);
    if (sxsi == nullptr) {
        return FAILURE;
    }
    const bool cd = sxsi->devtype == SXSIDEV_CDROM;
    // A hard disk must be ready, while a CD-ROM drive identifies itself without the ready flag.
    if (!cd && !(sxsi->flag & SXSIFLAG_READY)) {
        return FAILURE;
    }
    IDWORDS w{};
    if (cd) {
        cdwords(w, unit);
    } else {
        hddwords(w, drv, sxsi, unit);
    }
    w[93] = (unit & 1) ? 0x4b00 : 0x407b;
    // Low byte first, as the data port hands out words. The first character of a string therefore
    // lands at the odd offset.
    for (UINT i = 0; i < w.size(); i++) {
        drv->buf[i * 2] = static_cast<UINT8>(w[i]);
        drv->buf[i * 2 + 1] = static_cast<UINT8>(w[i] >> 8);
    }
    // Hands the buffer over as one 512-byte transfer towards the guest, starting at its first
    // byte.
    drv->bufdir = IDEDIR_IN;
    drv->buftc = IDETC_TRANSFEREND;
    drv->bufpos = 0;
    drv->bufsize = 512;
    return SUCCESS;
}
