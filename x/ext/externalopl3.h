// The chip manager's wrapper around an OPL-family chip (YM3812, YMF262,
// Y8950): keeps the key-on registers so that muting can end the notes.
#pragma once

#include "x/ext/externalchip.h"

class CExternalOpl3 : public IExternalChip {
public:
    explicit CExternalOpl3(IExternalChip* pChip);
    ~CExternalOpl3() override;
    CExternalOpl3(const CExternalOpl3&) = delete;
    CExternalOpl3& operator=(const CExternalOpl3&) = delete;

    ChipType GetChipType() override;
    void Reset() override;
    void WriteRegister(UINT nAddr, UINT8 cData) override;
    int Message(UINT nMessage, int nParameter) override;
    void Mute(bool bMute);

private:
    IExternalChip* m_pChip;
    UINT8 m_cKon[2][16] = {};
};
