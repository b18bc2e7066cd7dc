// G.I.M.I.C: a USB device carrying one plug-in sound module.
#pragma once

#include "x/ext/usbchip/realchipbase.h"

namespace usbchip {

// One queued register write: a 16-bit address, 8-bit data and a padding byte that rounds the entry
// up to four bytes.
struct FMDATA {
    UINT16 wAddr;
    UINT8 cData;
    UINT8 cPadding;
};

// The two interface objects are members and forward AddRef and Release to the device. Release
// merely lowers a count; CRealChipBase::deinitialize() deletes the device, and pointers to either
// object are dead from then on.
class CGimic : public CUsbDevice<FMDATA> {
public:
    explicit CGimic(UINT nIndex);
    ~CGimic() override;

    int initialize() override;
    int deinitialize() override;
    int getNumberOfChip() override;
    int getChipInterface(size_t nIndex, IID riid, void** ppInterface) override;

    int Reset();
    void Out(UINT nAddr, UINT8 cData);
    int GetInfo(UINT8 cParam, Devinfo* pInfo);
    UINT GetChipAddr(UINT nAddr) const;
    ChipType ModuleType() const { return m_nChipType; }

    class Gimic2 final : public IGimic2 {
    public:
        explicit Gimic2(CGimic* pDevice) : m_pDevice(pDevice) {}
        size_t AddRef() override { return m_pDevice->AddRef(); }
        size_t Release() override { return m_pDevice->Release(); }
        int getFWVer(UINT* pMajor, UINT* pMinor, UINT* pRev, UINT* pBuild) override;
        int getMBInfo(Devinfo* pInfo) override;
        int getModuleInfo(Devinfo* pInfo) override;
        int setSSGVolume(UINT8 cVolume) override;
        int getSSGVolume(UINT8* pVolume) override;
        int setPLLClock(UINT nClock) override;
        int getPLLClock(UINT* pClock) override;
        int getModuleType(ChipType* pType) override;

    private:
        // Back pointer to the enclosing device, which outlives this member, so nothing is freed
        // here.
        CGimic* m_pDevice;
    };

    // reset() and in() come from CShadowedChip, so in() answers from the register shadow without a
    // USB read.
    class Chip3 final : public CShadowedChip<CGimic> {
    public:
        explicit Chip3(CGimic* pDevice) : CShadowedChip(pDevice) {}
        void out(UINT nAddr, UINT8 cData) override;
        int getChipStatus(UINT nAddr, UINT8* pStatus) override;
        void directOut(UINT nAddr, UINT8 cData) override;
        int getChipType(ChipType* pType) override;
    };

protected:
    bool Task() override;

private:
    UINT m_nIndex;
    // Until a kind is set this is CHIP_UNKNOWN, which chipkind() in UsbChipIf maps to kNone and so
    // matches no request.
    ChipType m_nChipType = CHIP_UNKNOWN;
    Gimic2 m_gimic2;
    Chip3 m_chip3;
};

}  // namespace usbchip
