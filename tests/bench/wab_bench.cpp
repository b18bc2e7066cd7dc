// Host time of the accelerator's hot paths: a full-screen 1024 x 768 copy at
// 8 bits through the transfer engine, and rendering a 1024 x 768 frame at 16
// bits. Reports the best of several runs; exits non-zero past the limits
// (2 ms and 3 ms) only in a build without sanitizers.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "headless.h"
#include "io/iocore.h"
#include "pccore.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

namespace {

using Clock = std::chrono::steady_clock;

void gr(UINT index, UINT value)
{
    vga_ioport_write(&cirrusvga, 0x3ce, (UINT8)index);
    vga_ioport_write(&cirrusvga, 0x3cf, (UINT8)value);
}

// A screen-to-screen copy of the whole 1024 x 768 picture, 1 MB apart.
void blit(void)
{
    gr(0x20, 1023 & 0xff);
    gr(0x21, 1023 >> 8);
    gr(0x22, 767 & 0xff);
    gr(0x23, 767 >> 8);
    gr(0x24, 0x00);
    gr(0x25, 0x04);
    gr(0x26, 0x00);
    gr(0x27, 0x04);
    gr(0x28, 0x00);
    gr(0x29, 0x00);
    gr(0x2a, 0x10);
    gr(0x2c, 0x00);
    gr(0x2d, 0x00);
    gr(0x2e, 0x00);
    gr(0x30, 0x00);
    gr(0x32, 0x0d);
    gr(0x31, 0x02);
}

template <class F>
double best_ms(F &&f, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; i++) {
        const auto t0 = Clock::now();
        f();
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main()
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    vq7cfg.usegd5430 = 1;
    vq7cfg.gd5430type = 0x5b;
    pccore_init();
    vq7wab_init();
    pc98_cirrus_vga_init();
    pccore_reset();
    CirrusVGAState *s = &cirrusvga;
    for (UINT32 i = 0; i < 0x100000; i++) {
        s->vram_ptr[i] = (UINT8)(i * 13);
    }
    s->sr[0x07] = 0x01;
    const double copy = best_ms(blit, 50);
    const bool copied = std::equal(s->vram_ptr, s->vram_ptr + 0xc0000, s->vram_ptr + 0x100000);

    // 1024 x 768 at 16 bits, packed
    s->sr[0x07] = 0x07;
    s->cirrus_hidden_dac_data = 0x01;
    s->cr[0x01] = 0x7f;
    s->cr[0x12] = 0xff;
    s->cr[0x07] = 0x40;
    s->cr[0x13] = 0x00;
    s->cr[0x1b] = 0x10;
    const double frame = best_ms(
        [] {
            cirrusvga_updated = 1;
            cirrusvga_drawGraphic();
        },
        50);
    const bool sized = copied && vq7wab.realWidth == 1024 && vq7wab.realHeight == 768;
    std::printf("wab: 1024x768x8 blit copy %.3f ms (limit 2), 1024x768x16 frame %.3f ms (limit 3)\n", copy, frame);
    pccore_term();
    pc98_cirrus_vga_shutdown();
    vq7wab_shutdown();
#if defined(__SANITIZE_ADDRESS__)
    return sized ? 0 : 1;
#else
    return (sized && copy < 2.0 && frame < 3.0) ? 0 : 1;
#endif
}
