// An 80-bit extended value as its two memory fields, and the host's long
// double of the same ten bytes (x86 hosts), for the tests that compare with
// the host's x87.
#pragma once

#include <cstring>

#include "common/vq7types.h"

struct X80 {
    UINT64 sig;
    UINT16 se;
};

inline long double ld_of(const X80 &x) {
    long double v = 0;
    memcpy(&v, &x.sig, 8);
    memcpy(reinterpret_cast<UINT8 *>(&v) + 8, &x.se, 2);
    return v;
}

inline X80 x80_of(const long double &v) {
    X80 x;
    memcpy(&x.sig, &v, 8);
    memcpy(&x.se, reinterpret_cast<const UINT8 *>(&v) + 8, 2);
    return x;
}
