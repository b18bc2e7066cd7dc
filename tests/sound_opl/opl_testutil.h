// Helpers for the OPL tests: chip programming and sample analysis.
#pragma once

#include <cmath>
#include <vector>

#include "common/vq7types.h"
#include "sound/ymf/ymf262.h"

struct Ymf {
    ymf::Instance* chip;
    explicit Ymf(int rate, int clock = 14400000) : chip(YMF262Init(clock, rate)) {}
    ~Ymf() { YMF262Shutdown(chip); }
    Ymf(const Ymf&) = delete;
    Ymf& operator=(const Ymf&) = delete;

    void w(UINT reg, UINT8 v) {
        const int bank = (reg & 0x100) ? 2 : 0;
        YMF262Write(chip, bank, (int)(reg & 0xff));
        YMF262Write(chip, bank + 1, v);
    }
    // Operator at register offset `op` (of its bank): a sustained sine with
    // multiple `mul`, or silent (attack rate 0).
    void op(UINT bank, UINT off, UINT mul, bool audible) {
        w(bank + 0x20 + off, (UINT8)(0x20 | mul));
        w(bank + 0x40 + off, audible ? 0x00 : 0x3f);
        w(bank + 0x60 + off, audible ? 0xf0 : 0x00);
        w(bank + 0x80 + off, 0x00);
        w(bank + 0xe0 + off, 0x00);
    }
    void key(UINT bank, UINT ch, UINT fnum, UINT block, bool on = true) {
        w(bank + 0xa0 + ch, (UINT8)(fnum & 0xff));
        w(bank + 0xb0 + ch, (UINT8)((on ? 0x20 : 0) | (block << 2) | (fnum >> 8)));
    }
    // Outputs A-D of n samples.
    std::vector<std::vector<double>> render(int n) {
        std::vector<std::vector<SINT16>> b(4, std::vector<SINT16>(n));
        SINT16* p[4] = {b[0].data(), b[1].data(), b[2].data(), b[3].data()};
        YMF262UpdateOne(chip, p, n);
        std::vector<std::vector<double>> out(4);
        for (int i = 0; i < 4; i++) {
            out[i].assign(b[i].begin(), b[i].end());
        }
        return out;
    }
};

// OPL pitch: F-number x sample clock x 2^(block - 20) x multiple.
inline double oplfreq(double fsam, UINT fnum, UINT block, double mult) {
    return fnum * fsam * std::ldexp(1.0, (int)block - 20) * mult;
}
