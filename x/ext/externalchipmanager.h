// Process-wide manager of real sound chips. No real-chip back end is built in
// yet, so no chip is ever found and the built-in generators always play.
#pragma once

#include "x/ext/externalchip.h"

class CExternalChipManager {
public:
    static CExternalChipManager* GetInstance();

    // A chip of the type (or a substitute), or null when none is available.
    IExternalChip* GetInterface(IExternalChip::ChipType nChipType, UINT nClock);
    // Takes a chip back; null and unknown pointers are ignored.
    void Release(IExternalChip* pChip);

private:
    static CExternalChipManager sm_instance;
};
