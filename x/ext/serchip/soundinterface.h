// A SERCHIP sound interface with the chips its settings declare.
#pragma once

#include <map>

#include "x/ext/serchip/serchip.h"

namespace serchip {

// Declares the concrete base for a serial interface and the chips plugged into it. A chip points
// back to its interface and the interface to its manager, and both links are used in the
// destructors, so destruction has to run from chips to interface to manager. Derived classes
// supply the connection and the creation of chips.
class CSoundInterfaceManager;
class CSoundInterface;

class CSoundChip : public SoundChip {
public:
    CSoundChip(CSoundInterface* pInterface, const SERCHIP_SOUND_CHIP_INFO& info);
    virtual ~CSoundChip();
    CSoundChip(const CSoundChip&) = delete;
    CSoundChip& operator=(const CSoundChip&) = delete;

    SERCHIP_SOUND_CHIP_INFO* getSoundChipInfo() override { return &m_info; }
    SC_CHIP_TYPE getSoundChipType() override { return m_info.iSoundChip; }

    bool IsMatch(SC_CHIP_TYPE nChipType, UINT nClock) const;
    // Gives up the use; the previous use flag.
    bool Release();

protected:
    CSoundInterface* m_pInterface;
    SERCHIP_SOUND_CHIP_INFO m_info;
};

class CSoundInterface : public SoundInterface {
public:
    CSoundInterface(CSoundInterfaceManager* pManager, const char* lpName);
    virtual ~CSoundInterface();
    CSoundInterface(const CSoundInterface&) = delete;
    CSoundInterface& operator=(const CSoundInterface&) = delete;

    virtual size_t AddRef();
    virtual size_t Release();
    virtual bool Initialize() = 0;
    virtual void Deinitialize() = 0;
    // Implementations list the new chip in m_chips under info.dBusID, the key that Delete later
    // erases.
    virtual void Add(const SERCHIP_SOUND_CHIP_INFO& info) = 0;

    SERCHIP_INTERFACE_INFO* Info() { return &m_info; }
    CSoundChip* GetSoundChip(SC_CHIP_TYPE nChipType, UINT nClock);
    void Delete(UINT nBusID);

protected:
    // Counts the uses by chips and callers; reaching 0 does not delete the interface.
    size_t m_nRef = 0;
    CSoundInterfaceManager* m_pManager;
    SERCHIP_INTERFACE_INFO m_info;
    // Owned: the destructor deletes every chip left here.
    std::map<UINT, CSoundChip*> m_chips;
};

}  // namespace serchip
