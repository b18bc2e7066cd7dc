// Process-wide manager of real sound chips: finds one over USB or a serial
// line for a requested kind and clock, falling back along a chain of chips
// that can stand in, and wraps it.
#pragma once

#include <vector>

#include "x/ext/externalchip.h"
#include "x/ext/serchipif.h"
#include "x/ext/usbchipif.h"

class CExternalChipManager {
public:
    static CExternalChipManager* GetInstance();
    ~CExternalChipManager();
    CExternalChipManager(const CExternalChipManager&) = delete;
    CExternalChipManager& operator=(const CExternalChipManager&) = delete;

    void Initialize() {}
    void Deinitialize();
    // A chip of the type (or a substitute), or null when none is available.
    IExternalChip* GetInterface(IExternalChip::ChipType nChipType, UINT nClock);
    // Takes a chip back; null and unknown pointers are ignored.
    void Release(IExternalChip* pChip);
    void Reset();
    void Mute(bool bMute);

private:
    CExternalChipManager() = default;
    IExternalChip* GetInterfaceInner(IExternalChip::ChipType nChipType, UINT nClock);

    std::vector<IExternalChip*> m_chips;
    UsbChipIf m_usbchip;
    CSerChipIf m_serchip;
};
