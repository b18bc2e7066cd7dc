// The chip manager's way into the SERCHIP layer.
#pragma once

#include "x/ext/externalchip.h"
#include "x/ext/serchip/serchip.h"

// Opens the manager on demand and wraps each chip it gets in a Chip that points back here. The
// CSerChipIf must therefore outlive its Chips, whose destructors call Detach().
class CSerChipIf {
public:
    CSerChipIf() = default;
    ~CSerChipIf();
    // A copy would share the manager, and both destructors would release it.
    CSerChipIf(const CSerChipIf&) = delete;
    CSerChipIf& operator=(const CSerChipIf&) = delete;

    bool Initialize();
    void Deinitialize();
    void Reset();
    IExternalChip* GetInterface(IExternalChip::ChipType nChipType, UINT nClock);

    class Chip final : public IExternalChip {
    public:
        Chip(CSerChipIf* pSerChipIf, serchip::SoundChip* pSoundChip)
            : m_pSerChipIf(pSerChipIf), m_pSoundChip(pSoundChip) {}
        ~Chip() override;
        ChipType GetChipType() override;
        void Reset() override {}
        void WriteRegister(UINT nAddr, UINT8 cData) override;
        int Message(UINT nMessage, int nParameter) override;

    private:
        CSerChipIf* m_pSerChipIf;
        serchip::SoundChip* m_pSoundChip;
    };

private:
    void Detach(serchip::SoundChip* pSoundChip);

    // Null until Initialize() succeeds, and again after Deinitialize().
    serchip::SoundInterfaceManager* m_pManager = nullptr;
};
