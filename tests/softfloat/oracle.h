// Running the kit and the host x87 side by side over generated operands.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host_x87.h"
#include "operands.h"

// One rounding setting of the kit and the number of cases run under it.
struct Setting {
    UINT8 mode;
    UINT8 precision;
    int cases;
};

// Every rounding mode at full precision with 10^5 cases each, and the two
// reduced precisions with fewer.
extern const Setting arithmetic_settings[12];
// Every rounding mode, precision 80 (the kit ignores it there).
extern const Setting mode_settings[4];

// Sets the kit's rounding state and clears its flags.
void kit_setup(const Setting &s);

std::string x80_hex(floatx80 v);

// Collects the first few mismatches of a run for the failure message.
class Mismatches {
public:
    void add(const std::string &what);
    int count() const { return count_; }
    const std::string &text() const { return text_; }

private:
    int count_ = 0;
    std::string text_;
};

// The x87's result flags (IE..PE) and round-up indication (C1) against the kit's.
bool same_flags(UINT16 status, bool check_c1);
std::string flags_text(UINT16 status);

// Runs check(rng, setting, control word) for every case of every setting; it
// returns an empty string when kit and host agree, else what differed.
template <class Check>
void run_oracle(const Setting *settings, int count, UINT64 seed, Check check) {
    Rng rng(seed);
    Mismatches bad;
    int total = 0;
    for (int i = 0; i < count; i++) {
        const Setting &s = settings[i];
        const UINT16 cw = host_control_word(s.mode, s.precision);
        for (int n = 0; n < s.cases; n++, total++) {
            const std::string m = check(rng, s, cw);
            if (!m.empty())
                bad.add("mode " + std::to_string(s.mode) + " pc " + std::to_string(s.precision) + ": " + m);
        }
    }
    EXPECT_EQ(bad.count(), 0) << "of " << total << " cases\n" << bad.text();
}
