// Small D88 floppy images written by the tests.
#pragma once

#include <string>
#include <vector>

#include "common/vq7types.h"

struct D88SECTOR {
    UINT8 c;
    UINT8 h;
    UINT8 r;
    UINT8 n;
    UINT8 density;  // 00h MFM, 40h FM
    std::vector<UINT8> data;
};

// type: 00h 2D, 10h 2DD, 20h 2HD. tracks[t] holds the sectors of track t
// (cylinder t / 2, head t & 1).
std::vector<UINT8> d88image(UINT8 type, const std::vector<std::vector<D88SECTOR>> &tracks, BOOL protect = FALSE);

// A 2HD disk of `cylinders` cylinders, 8 sectors of 1024 bytes a track, MFM;
// each data byte is its track number x 16 + R, except where `boot` gives the
// first bytes of cylinder 0, head 0, sector 1.
std::vector<UINT8> d88_2hd(UINT cylinders, const std::vector<UINT8> &boot = {});
