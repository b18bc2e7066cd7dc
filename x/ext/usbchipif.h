// The chip manager's way into the usbchip layer: finds a USB chip of an
// IExternalChip kind and wraps it.
#pragma once

#include <map>

#include "x/ext/externalchip.h"
#include "x/ext/usbchip/usbchip.h"

// Not copyable: it deletes the wrappers left in its map, and each wrapper points back to one
// UsbChipIf.
class UsbChipIf {
public:
    UsbChipIf() = default;
    ~UsbChipIf();
    UsbChipIf(const UsbChipIf&) = delete;
    UsbChipIf& operator=(const UsbChipIf&) = delete;

    bool Initialize();
    void Deinitialize();
    void Reset() {}
    IExternalChip* GetInterface(IExternalChip::ChipType nChipType, UINT nClock);

    // The holder may delete it to free the chip. Wrappers still alive are deleted by
    // UsbChipIf::Deinitialize(), so none may be used after that.
    class Chip final : public IExternalChip {
    public:
        Chip(UsbChipIf* pUsbChipIf, usbchip::IRealChip* pRealChip, usbchip::IGimic* pGimic, ChipType nChipType,
             UINT nClock);
        ~Chip() override;
        ChipType GetChipType() override { return m_nChipType; }
        void Reset() override;
        void WriteRegister(UINT nAddr, UINT8 cData) override;
        int Message(UINT nMessage, int nParameter) override;

    private:
        UsbChipIf* m_pUsbChipIf;
        usbchip::IRealChip* m_pRealChip;
        // Null when the chip was matched by its reported type.
        usbchip::IGimic* m_pGimic;
        ChipType m_nChipType;
        UINT m_nClock;
    };

private:
    void Detach(Chip* pChip);

    usbchip::IRealChipBase* m_pChipBase = nullptr;
    // Keyed by the chip's index in the device list; an entry marks that chip as taken.
    std::map<int, Chip*> m_chips;
};
