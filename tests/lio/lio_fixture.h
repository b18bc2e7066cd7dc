// A machine after power-on reset with the built-in BIOS; LIO services are
// called through their trap points with the caller's DS:BX.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "common/vq7types.h"
#include "pccore.h"

class LioTest : public ::testing::Test {
protected:
    static constexpr UINT16 DSEG = 0x2000;
    static constexpr UINT16 BLOCK = 0x0100;
    static constexpr UINT32 WORK = (DSEG << 4) + 0x0620;

    void SetUp() override;

    // Runs service n with the parameter block at DS:BX; returns AH.
    static UINT8 call(UINT n, std::initializer_list<UINT8> block = {}, UINT8 ah = 0);
    // Parameter block helpers: a little-endian word.
    static UINT8 lo(int v) { return (UINT8)v; }
    static UINT8 hi(int v) { return (UINT8)((UINT)v >> 8); }

    static std::vector<UINT8> work(void);
    // Dot of plane (0 blue, 1 red, 2 green, 3 intensity) of page 0.
    static bool dot(UINT plane, int x, int y);
    static UINT8 color(int x, int y);
};
