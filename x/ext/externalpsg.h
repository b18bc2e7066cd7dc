// The chip manager's wrapper around a PSG-type real chip: keeps the mixer
// register so that the chip can be muted and unmuted on its own, and drops
// the I/O-port registers a real chip must not receive.
#pragma once

#include "x/ext/externalchip.h"

class CExternalPsg : public IExternalChip {
public:
    // Takes ownership of the back end's chip.
    explicit CExternalPsg(IExternalChip* pChip);
    ~CExternalPsg() override;
    CExternalPsg(const CExternalPsg&) = delete;
    CExternalPsg& operator=(const CExternalPsg&) = delete;

    ChipType GetChipType() override;
    void Reset() override;
    void WriteRegister(UINT nAddr, UINT8 cData) override;
    int Message(UINT nMessage, int nParameter) override;
    virtual void Mute(bool bMute);

protected:
    IExternalChip* m_pChip;
    UINT8 m_cPsgMix;

    void WriteRegisterInner(UINT nAddr, UINT8 cData) { m_pChip->WriteRegister(nAddr, cData); }
};
