// Running the kit and the host x87 side by side.

#include "oracle.h"

#include <cstdio>

// Carries the state shared by both sides of a comparison: kit_setup loads the kit's global
// rounding state and clears its flags before an operation, and same_flags afterwards compares the
// host's status word with what that operation left in the globals.
const Setting arithmetic_settings[12] = {
    {0, 80, 100000}, {1, 80, 100000}, {2, 80, 100000}, {3, 80, 100000},
    {0, 64, 25000},  {1, 64, 25000},  {2, 64, 25000},  {3, 64, 25000},
    {0, 32, 25000},  {1, 32, 25000},  {2, 32, 25000},  {3, 32, 25000},
};

const Setting mode_settings[4] = {{0, 80, 100000}, {1, 80, 100000}, {2, 80, 100000}, {3, 80, 100000}};

void kit_setup(const Setting &s) {
    float_rounding_mode = s.mode;
    floatx80_rounding_precision = s.precision;
    float_exception_flags = 0;
}

std::string x80_hex(floatx80 v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04X:%016llX", v.high, (unsigned long long)v.low);
    return buf;
}

void Mismatches::add(const std::string &what) {
    // Counting goes on past the twelfth mismatch; only the text stops growing.
    if (++count_ <= 12) text_ += what + "\n";
}

bool same_flags(UINT16 status, bool check_c1) {
    // Status 0220h, for example, splits into flags 20h and C1 set.
    if ((status & 0x3F) != float_exception_flags) return false;
    return !check_c1 || (((status >> 9) & 1) != 0) == float_rounded_up;
}

std::string flags_text(UINT16 status) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "flags host %02X c1 %d, kit %02X c1 %d", status & 0x3F,
                  (status >> 9) & 1, float_exception_flags, float_rounded_up ? 1 : 0);
    return buf;
}
