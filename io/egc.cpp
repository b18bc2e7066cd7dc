// EGC port registers 4A0h-4AFh.
#include "io/egc.h"

#include <cstring>

#include "io/iocore.h"
#include "mem/memegc.h"
#include "vram/vram.h"

_EGC egc;

namespace {

inline bool egc_on(void) {
    return (vramop.operate & (1 << VOPBIT_EGC)) != 0;
}

// Spreads a colour number over the planes, a full word of ones or zeros each: colour 5 fills
// planes 0 and 2.
void egc_expand(EGCQUAD &q, UINT colour) {
    for (int p = 0; p < 4; p++) {
        q.w[p] = (colour & (1 << p)) ? 0xffff : 0x0000;
    }
}

// reg: register number 0-7; value and which bytes it carries (bit 0 low, bit 1 high).
void egc_setreg(UINT reg, UINT16 value, UINT bytes) {
    // Replaces only the bytes that the write carries, so a byte write keeps the other half of the
    // register.
    auto merge = [&](UINT16 &r) {
        if (bytes & 1) {
            r = (UINT16)((r & 0xff00) | (value & 0x00ff));
        }
        if (bytes & 2) {
            r = (UINT16)((r & 0x00ff) | (value & 0xff00));
        }
    };
    switch (reg) {
    case 0:
        merge(egc.access);
        break;
    case 1:
        merge(egc.fgbg);
        break;
    case 2:
        merge(egc.ope);
        break;
    case 3:
        merge(egc.fg);
        // The colour number sits in the low byte, so a write to the high byte alone leaves the
        // expanded colour as it is.
        if (bytes & 1) {
            egc_expand(egc.fgc, value & 15);
        }
        break;
    case 4:
        // The mask register takes writes only while bits 13 and 14 of fgbg are both clear.
        if (!(egc.fgbg & 0x6000)) {
            merge(egc.mask.w);
        }
        break;
    case 5:
        merge(egc.bg);
        if (bytes & 1) {
            egc_expand(egc.bgc, value & 15);
        }
        break;
    case 6:
    case 7:
        // a new shift or length restarts the shifter
        merge((reg == 6) ? egc.sft : egc.leng);
        egcshift();
        egc.srcmask.w = 0xffff;
        break;
    }
}

}  // namespace

void egc_o4a0(UINT port, UINT8 dat) {
    if (!egc_on()) {
        return;
    }
    // Odd ports hold the high byte: 4A3h writes the upper half of register 1.
    if (port & 1) {
        egc_setreg((port >> 1) & 7, (UINT16)(dat << 8), 2);
    } else {
        egc_setreg((port >> 1) & 7, dat, 1);
    }
}

void egc_w16(UINT port, UINT16 value) {
    if (!egc_on()) {
        return;
    }
    // Both bytes go in together, so a word written to the shift or length register restarts the
    // shifter once, not twice.
    egc_setreg((port >> 1) & 7, value, 3);
}

void egc_reset(const VQ7CFG *cfg) {
    std::memset(&egc, 0, sizeof(egc));
    egc.access = 0xfff0;
    egc.fgbg = 0x00ff;
    egc.mask.w = 0xffff;
    egc.leng = 0x000f;
    // The shifter is set up from sft and leng, so it runs after them, as for a port write.
    egcshift();
    egc.srcmask.w = 0xffff;
}

void egc_bind(void) {
    for (UINT port = 0x4a0; port < 0x4b0; port++) {
        iocore_attachout(port, egc_o4a0);
    }
}
