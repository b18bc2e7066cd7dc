// The SERCHIP object model: an interface manager, sound interfaces on
// serial lines, and the sound chips they carry.
#pragma once

#include <cstddef>

#include "common/vq7types.h"

namespace serchip {

// Defines the abstract interfaces through which a caller reaches sound chips on serial lines. The
// caller asks the manager for a chip by type and clock, or for a whole interface by index, writes
// registers through the chip and hands it back to the manager. The type numbers are also what the
// settings file stores as chip IDs, so existing values must not be renumbered.
enum SC_CHIP_TYPE {
    SC_TYPE_NONE = 0,
    SC_TYPE_YM2608,
    SC_TYPE_YM2151,
    SC_TYPE_YM2610,
    SC_TYPE_YM2203,
    SC_TYPE_YM2612,
    SC_TYPE_AY8910,
    SC_TYPE_SN76489,
    SC_TYPE_YM3812,
    SC_TYPE_YMF262,
    SC_TYPE_YM2413,
    SC_TYPE_YM3526,
    SC_TYPE_YMF288,
    SC_TYPE_SCC,
    SC_TYPE_SCCS,
    SC_TYPE_Y8950,
    SC_TYPE_MAX
};

// Left and right are bits, so stereo is 1 | 2 = 3. The numbers are read from the settings file as
// they are.
enum SC_CHIP_LOCATION {
    SC_LOCATION_MONO = 0,
    SC_LOCATION_LEFT = 1,
    SC_LOCATION_RIGHT = 2,
    SC_LOCATION_STEREO = 3
};

struct SERCHIP_SOUND_CHIP_INFO {
    char cSoundChipName[64];
    SC_CHIP_TYPE iSoundChip;
    // Entry k belongs with dCompatibleClock[k]; a request must match both of the same k.
    SC_CHIP_TYPE iCompatibleSoundChip[2];
    UINT dClock;
    UINT dCompatibleClock[2];
    // Set while a caller holds the chip; a used chip is not handed out again.
    bool bIsUsed;
    // The slot number on the interface, and the key under which the chip is listed there.
    UINT dBusID;
    SC_CHIP_LOCATION dSoundLocation;
};

struct SERCHIP_INTERFACE_INFO {
    char cInterfaceName[64];
    size_t iSoundChipCount;
};

class SoundInterface;
class SoundChip;

class SoundInterfaceManager {
public:
    virtual size_t getInterfaceCount() = 0;
    virtual SERCHIP_INTERFACE_INFO* getInterfaceInfo(size_t iInterfaceNo) = 0;
    virtual SoundInterface* getInterface(size_t iInterfaceNo) = 0;
    virtual bool releaseInterface(SoundInterface* pSoundInterface) = 0;
    virtual bool releaseAllInterface() = 0;
    // Gives null when no free chip matches both type and clock.
    virtual SoundChip* getSoundChip(SC_CHIP_TYPE iSoundChipType, UINT dClock) = 0;
    virtual bool releaseSoundChip(SoundChip* pSoundChip) = 0;
    virtual bool releaseAllSoundChip() = 0;
    virtual bool setDelay(UINT dMSec) = 0;
    virtual UINT getDelay() = 0;
    virtual bool reset() = 0;
    virtual bool initializeInstance() = 0;
    virtual bool releaseInstance() = 0;

protected:
    // Protected and non-virtual: callers cannot delete through this type and must use the release
    // methods.
    ~SoundInterfaceManager() = default;
};

class SoundInterface {
public:
    virtual bool isSupportLowLevelApi() = 0;
    virtual bool setData(const UINT8* pData, UINT dSendDataLen) = 0;
    virtual UINT getData(UINT8* pData, UINT dGetDataLen) = 0;
    virtual bool setDelay(UINT dDelay) = 0;
    virtual UINT getDelay() = 0;
    virtual bool reset() = 0;

protected:
    ~SoundInterface() = default;
};

class SoundChip {
public:
    virtual SERCHIP_SOUND_CHIP_INFO* getSoundChipInfo() = 0;
    virtual SC_CHIP_TYPE getSoundChipType() = 0;
    virtual bool setRegister(UINT dAddr, UINT dData) = 0;
    virtual bool init() = 0;

protected:
    ~SoundChip() = default;
};

}  // namespace serchip
