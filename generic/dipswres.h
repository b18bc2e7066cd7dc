// The packed board pictures of the DIP-switch drawings (bmpdata_solvedata).
#pragma once

#include "common/vq7types.h"

extern const UINT8 bmp9861[];   // PC-9861K, 235 x 91
extern const UINT8 bmp26[];     // PC-9801-26, 172 x 37
extern const UINT8 bmp86[];     // PC-9801-86, 96 x 38
extern const UINT8 bmpspb[];    // Speak board, 226 x 37
extern const UINT8 bmpmpu[];    // MPU-PC98 type MIDI interface, 136 x 37
