// The chip manager's wrapper around a YM2151: connection and level shadows
// that let it be muted and unmuted on its own.
#pragma once

#include "x/ext/externalchip.h"

class CExternalOpm : public IExternalChip {
public:
    explicit CExternalOpm(IExternalChip* pChip);
    ~CExternalOpm() override;
    CExternalOpm(const CExternalOpm&) = delete;
    CExternalOpm& operator=(const CExternalOpm&) = delete;

    ChipType GetChipType() override;
    void Reset() override;
    void WriteRegister(UINT nAddr, UINT8 cData) override;
    int Message(UINT nMessage, int nParameter) override;
    void SetVolume(UINT nChannel, int nVolume);
    void Mute(bool bMute);

private:
    IExternalChip* m_pChip;
    UINT8 m_cAlgorithm[8] = {};
    UINT8 m_cTtl[32];
};
