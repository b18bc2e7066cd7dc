// The SERCHIP interface manager: reads "SERCHIP.ini" once and hands out the
// chips of the serial interfaces it declares.
#pragma once

#include <string>
#include <vector>

#include "x/ext/serchip/soundinterface.h"

namespace serchip {

class CSoundInterfaceManager : public SoundInterfaceManager {
public:
    enum { MAXDELAY = 10000 };

    static CSoundInterfaceManager* GetInstance();
    virtual ~CSoundInterfaceManager();

    size_t getInterfaceCount() override;
    SERCHIP_INTERFACE_INFO* getInterfaceInfo(size_t iInterfaceNo) override;
    SoundInterface* getInterface(size_t iInterfaceNo) override;
    bool releaseInterface(SoundInterface* pSoundInterface) override;
    bool releaseAllInterface() override;
    SoundChip* getSoundChip(SC_CHIP_TYPE iSoundChipType, UINT dClock) override;
    bool releaseSoundChip(SoundChip* pSoundChip) override;
    bool releaseAllSoundChip() override;
    bool setDelay(UINT dMSec) override;
    UINT getDelay() override;
    bool reset() override;
    bool initializeInstance() override;
    bool releaseInstance() override;

    // Called by an interface that is being destroyed.
    void Detach(CSoundInterface* pInterface);

    // Where the settings are read from; empty: "SERCHIP.ini" beside the
    // configuration file.
    static void SetSettingsPath(const std::string& path);

private:
    UINT m_nDelayTime = 0;
    std::vector<CSoundInterface*> m_interfaces;
    std::vector<CSoundInterface*> m_attachedInterfaces;
    static CSoundInterfaceManager sm_instance;
};

SoundInterfaceManager* GetSoundInterfaceManager();

// Whether a section title names an SPFM Light, and its device path.
bool serchip_spfmsection(const char* title, std::string* path);

}  // namespace serchip
