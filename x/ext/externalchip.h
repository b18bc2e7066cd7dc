// A real (or substituted) sound chip handed out by the chip manager.
#pragma once

#include "common/vq7types.h"

class IExternalChip {
public:
    enum ChipType {
        kNone = 0,
        kAY8910 = 1,
        kYM2203 = 2,
        kYM2608 = 3,
        kYM3438 = 4,
        kYMF288 = 5,
        kYM3812 = 6,
        kYMF262 = 7,
        kY8950 = 8,
        kYM2151 = 9
    };

    enum {
        kMute = 0,
        kBusy = 1
    };

    virtual ~IExternalChip() {}
    virtual ChipType GetChipType() = 0;
    virtual void Reset() = 0;
    virtual void WriteRegister(UINT nAddr, UINT8 cData) = 0;
    virtual int Message(UINT nMessage, int nParameter) = 0;
};
