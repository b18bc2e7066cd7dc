// Helpers for the OPL2/Y8950 tests: chip programming and rendering.
#pragma once

#include <cmath>
#include <vector>

#include "common/vq7types.h"
#include "sound/ymf/fmopl.h"

struct Opl2 {
    fmopl::FM_OPL* chip;
    bool y8950;
    Opl2(int rate, int clock = 3579545, bool y8950 = false)
        : chip(y8950 ? Y8950Init(clock, rate) : YM3812Init(clock, rate)), y8950(y8950) {}
    ~Opl2() {
        if (y8950) {
            Y8950Shutdown(chip);
        } else {
            YM3812Shutdown(chip);
        }
    }
    Opl2(const Opl2&) = delete;
    Opl2& operator=(const Opl2&) = delete;

    void w(UINT reg, UINT8 v) {
        if (y8950) {
            Y8950Write(chip, 0, (int)reg);
            Y8950Write(chip, 1, v);
        } else {
            YM3812Write(chip, 0, (int)reg);
            YM3812Write(chip, 1, v);
        }
    }
    UINT8 status() { return y8950 ? Y8950Read(chip, 0) : YM3812Read(chip, 0); }
    UINT8 rd(UINT reg) {
        if (y8950) {
            Y8950Write(chip, 0, (int)reg);
            return Y8950Read(chip, 1);
        }
        YM3812Write(chip, 0, (int)reg);
        return YM3812Read(chip, 1);
    }
    // Operator at register offset `off`: a sustained tone with multiple
    // `mul`, or silent (attack rate 0).
    void op(UINT off, UINT mul, bool audible, UINT8 wave = 0) {
        w(0x20 + off, (UINT8)(0x20 | mul));
        w(0x40 + off, audible ? 0x00 : 0x3f);
        w(0x60 + off, audible ? 0xf0 : 0x00);
        w(0x80 + off, 0x00);
        w(0xe0 + off, wave);
    }
    void key(UINT ch, UINT fnum, UINT block, bool on = true) {
        w(0xa0 + ch, (UINT8)(fnum & 0xff));
        w(0xb0 + ch, (UINT8)((on ? 0x20 : 0) | (block << 2) | (fnum >> 8)));
    }
    std::vector<double> render(int n) {
        std::vector<SINT16> b(n);
        if (y8950) {
            Y8950UpdateOne(chip, b.data(), n);
        } else {
            YM3812UpdateOne(chip, b.data(), n);
        }
        return std::vector<double>(b.begin(), b.end());
    }
};

// Operator register offset of slot `s` (0 modulator, 1 carrier) of channel ch.
inline UINT opoff(UINT ch, UINT s) { return (ch / 3) * 8 + ch % 3 + s * 3; }

// OPL pitch: F-number x (clock / 72) x 2^(block - 20) x multiple.
inline double opl2freq(double clock, UINT fnum, UINT block, double mult) {
    return fnum * (clock / 72.0) * std::ldexp(1.0, (int)block - 20) * mult;
}
