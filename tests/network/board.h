// The LGY-98 in the headless machine: power-on with the board fitted and
// register access by offset from the base.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpucore.h"
#include "headless.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "keystat.h"
#include "network/lgy98.h"
#include "network/net.h"
#include "pccore.h"

namespace lgytest {

constexpr UINT BASE = 0x10d0;
constexpr UINT8 MAC[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

inline void out(UINT off, UINT8 v)
{
    iocore_out8(BASE + off, v);
}

inline UINT8 inp(UINT off)
{
    return iocore_inp8(BASE + off);
}

// Page-1 register read, back on page 0 (started) afterwards.
inline UINT8 page1(UINT off)
{
    out(0, 0x62);
    const UINT8 v = inp(off);
    out(0, 0x22);
    return v;
}

// Programs the receive ring and starts the controller on page 0.
inline void ring(UINT8 pstart, UINT8 pstop, UINT8 bnry, UINT8 curr, UINT8 rcr = 0x00)
{
    out(0, 0x21);
    out(1, pstart);
    out(2, pstop);
    out(3, bnry);
    out(0x0c, rcr);
    out(0, 0x61);
    out(7, curr);
    out(0, 0x22);
}

// A frame to `dst` of `size` bytes whose payload counts up from 1.
inline std::vector<UINT8> frame(const UINT8 *dst, size_t size)
{
    std::vector<UINT8> f(size);
    for (size_t i = 0; i < size; i++) {
        f[i] = (UINT8)(i + 1);
    }
    std::memcpy(f.data(), dst, 6);
    return f;
}

class Board : public ::testing::Test {
protected:
    void TearDown() override { pccore_term(); }

    // `tap` empty: no host connection (the attach failure is reported).
    void boot(UINT8 irq = 5, const char *tap = "", const UINT8 *mac = MAC, bool fitted = true)
    {
        headless_reset();
        keystat_initialize();
        vq7cfg = vq7cfg_default;
        vq7cfg.ITF_WORK = 0;
        vq7cfg.usealtfm = 0;
        vq7cfg.uselgy98 = fitted ? 1 : 0;
        vq7cfg.lgy98irq = irq;
        std::memcpy(vq7cfg.lgy98mac, mac, 6);
        std::snprintf(vq7cfg.vq7nettap, sizeof(vq7cfg.vq7nettap), "%s", tap);
        pccore_init();
        pccore_reset();
        CPU_ITFBANK = 0;
    }
};

}  // namespace lgytest
