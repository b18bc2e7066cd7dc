// Small shared helpers: pseudo-random numbers, BCD, single-code Shift_JIS/JIS
// conversion and saturation of 32-bit sample sums.
#pragma once

#include "common/vq7types.h"

extern SINT32 randseed;

void rand_setseed(SINT32 seed);
SINT32 rand_get(void);

UINT8 AdjustAfterMultiply(UINT value);      // binary 0-99 to BCD
UINT8 AdjustBeforeDivision(UINT value);     // BCD to binary

UINT sjis2jis(UINT sjis);
UINT jis2sjis(UINT jis);

// size counts output bytes.
void satuation_s16(SINT16 *dst, const SINT32 *src, UINT size);
void satuation_s16x(SINT16 *dst, const SINT32 *src, UINT size);    // swaps left and right
