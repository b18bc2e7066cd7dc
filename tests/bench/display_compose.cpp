// Host time to make and compose a full 640 x 400 frame of text over
// 16-colour graphics with every line dirty. Reports; never fails on time.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "cpucore.h"
#include "font/font.h"
#include "headless.h"
#include "io/cgrom.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "io/gdc_sub.h"
#include "io/iocore.h"
#include "pccore.h"
#include "vram/dispsync.h"
#include "vram/le.h"
#include "vram/makegrph.h"
#include "vram/maketext.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/vram.h"
#include "x/scrnmng.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a fixed screen by hand, without running guest code, so that main() times drawing alone.
// The configuration comes first because the resets read it, and the display registers are written
// after gdc_reset() so that the reset can't undo them.
void setup(void) {
    headless_reset();
    vq7cfg = vq7cfg_default;
    pccore.baseclock = PCBASECLOCK25;
    pccore.multiple = 1;
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    pal_initlcdtable();
    pal_makelcdpal();
    pal_makeskiptable();
    dispsync_initialize();
    font_initialize();
    font_load("", TRUE);
    maketext_initialize();
    makegrph_initialize();
    iocore_create();
    iocore_build();
    cgrom_reset(&vq7cfg);
    crtc_reset(&vq7cfg);
    gdc_reset(&vq7cfg);
    vram_initialize();
    // 25 rows of 80 cells over a 400-line graphic page
    std::memset(gdc.m.para + GDC_SCROLL, 0, 16);
    std::memset(gdc.s.para + GDC_SCROLL, 0, 16);
    gdc.s.para[GDC_CSRFORM] = 0;
    gdc.mode1 = 0x88;
    gdcs.textdisp = 0x80;
    gdcs.grphdisp = 0x80;
    scrnmng_setextend(0);
    scrnmng_setwidth(0, 640);
    scrnmng_setheight(0, 400);
    // 2000 cells are 80 x 25, two bytes apart. Codes cycle through 0x21 to 0x7e; attributes run
    // from 0x21 to 0xe1, so the top three bits take 1 to 7 and bit 0 stays set.
    for (UINT i = 0; i < 2000; i++) {
        le16_store(mem + 0xa0000 + i * 2, (UINT16)(0x21 + i % 94));
        mem[0xa2000 + i * 2] = (UINT8)(0x21 + ((i % 7) << 5));
    }
    // One plane needs 640 x 400 / 8 = 32000 bytes, which 0x8000 covers. Different patterns per
    // plane mix the colours.
    for (UINT i = 0; i < 0x8000; i++) {
        mem[0xa8000 + i] = (UINT8)(i * 7);
        mem[0xb0000 + i] = (UINT8)(i * 13);
        mem[0xb8000 + i] = (UINT8)(i * 31);
        mem[0xe0000 + i] = (UINT8)(i >> 3);
    }
    pal_change(TRUE);
}

template <typename FN>
double best_ms(int rounds, FN fn) {
    // The minimum is kept because interruptions by the host can only add time.
    double best = 1e9;
    for (int r = 0; r < rounds; r++) {
        const auto t0 = Clock::now();
        fn();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (ms < best) {
            best = ms;
        }
    }
    return best;
}

}  // namespace

int main(void) {
    setup();
    const int rounds = 200;
    const double compose = best_ms(rounds, [] {
        // The marks are renewed in each round, so that every round composes all lines; the fill is
        // part of the measured time.
        std::memset(renewal_line, 0x85, sizeof(renewal_line));
        scrndraw_draw(1);
    });
    const double make = best_ms(rounds, [] {
        makegrph(0, 1);
        maketext(1);
    });
    // Timed as one span, since the best rounds of the two separate measurements need not coincide.
    const double frame = best_ms(rounds, [] {
        makegrph(0, 1);
        maketext(1);
        scrndraw_draw(1);
    });
    std::printf("display: compose 640x400 text over 16-colour graphics, every line: %.3f ms\n", compose);
    std::printf("display: make both planes, every line: %.3f ms\n", make);
    std::printf("display: make and compose a full frame: %.3f ms (goal for composing: 1 ms)\n", frame);
    iocore_destroy();
    return 0;
}
