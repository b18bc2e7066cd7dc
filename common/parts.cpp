/*
 * Small conversion helpers for digits, character codes and sample sums, plus a linear congruential
 * generator whose one global seed is shared by its callers.
 */
#include "common/parts.h"

#include <algorithm>

SINT32 randseed = 1;

void rand_setseed(SINT32 seed) {
    randseed = seed;
}

SINT32 rand_get(void) {
    // Unsigned arithmetic lets the product wrap without signed overflow; the shift then yields
    // -32768 to 32767, so results can be negative.
    randseed = static_cast<SINT32>(static_cast<UINT32>(randseed) * 214013u + 2531011u);
    return randseed >> 16;
}

UINT8 AdjustAfterMultiply(UINT value) {
    // 42 becomes 2 + (4 << 4) = 0x42.
    return static_cast<UINT8>((value % 10) + ((value / 10) << 4));
}

UINT8 AdjustBeforeDivision(UINT value) {
    return static_cast<UINT8>((value & 0x0f) + ((value & 0xffff) >> 4) * 10);
}

UINT sjis2jis(UINT sjis) {
    UINT h = (sjis >> 8) & 0xff;
    UINT l = sjis & 0xff;
    // Two JIS rows share a lead byte: 0x889f gives row 0x2f, then 0x30 because its trail byte is
    // at least 0x9f, so 0x3021.
    h -= (h >= 0xe0) ? 0xc1 : 0x81;
    h = (h & 0x7f) * 2 + 0x21;
    if (l >= 0x9f) {
        h++;
        l -= 0x7e;
    } else {
        l -= (l >= 0x80) ? 0x20 : 0x1f;
    }
    return ((h << 8) | (l & 0xff)) & 0xffff;
}

UINT jis2sjis(UINT jis) {
    const UINT row = (jis >> 8) & 0xff;
    const UINT t = ((row & 1) ? 0 : 94) + (jis & 0x7f);
    const UINT h = (((row & 0x7f) + 0x121) >> 1) ^ 0x20;
    const UINT l = t + 31 + ((t >= 96) ? 1 : 0);
    return ((h & 0xff) << 8) | (l & 0xff);
}

namespace {

inline SINT16 clamp16(SINT32 v) {
    return static_cast<SINT16>(std::clamp<SINT32>(v, -32768, 32767));
}

}  // namespace

void satuation_s16(SINT16 *dst, const SINT32 *src, UINT size) {
    for (UINT i = 0; i < size / 2; i++) {
        dst[i] = clamp16(src[i]);
    }
}

void satuation_s16x(SINT16 *dst, const SINT32 *src, UINT size) {
    for (UINT i = 0; i < size / 4; i++) {
        dst[i * 2 + 0] = clamp16(src[i * 2 + 1]);
        dst[i * 2 + 1] = clamp16(src[i * 2 + 0]);
    }
}
