// OPL wrapper: key-on shadow; muting keys every sounding channel off.
#include "x/ext/externalopl3.h"

CExternalOpl3::CExternalOpl3(IExternalChip* pChip) : m_pChip(pChip) {}

CExternalOpl3::~CExternalOpl3() {
    delete m_pChip;
}

IExternalChip::ChipType CExternalOpl3::GetChipType() {
    return m_pChip->GetChipType();
}

void CExternalOpl3::Reset() {
    m_pChip->Reset();
}

void CExternalOpl3::WriteRegister(UINT nAddr, UINT8 cData) {
    // Bit 8 is outside the mask, so both banks match. BDh is stored too, at index 13, but Mute
    // looks only at channels 0 to 8.
    if ((nAddr & 0xf0) == 0xb0) {
        m_cKon[(nAddr >> 8) & 1][nAddr & 15] = cData;
    }
    m_pChip->WriteRegister(nAddr, cData);
}

int CExternalOpl3::Message(UINT nMessage, int nParameter) {
    if (nMessage == kMute) {
        Mute(nParameter != 0);
    }
    return 0;
}

void CExternalOpl3::Mute(bool bMute) {
    if (!bMute) {
        return;   // the notes stay off until the guest keys them again
    }
    for (UINT bank = 0; bank < 2; bank++) {
        for (UINT ch = 0; ch < 9; ch++) {
            UINT8& kon = m_cKon[bank][ch];
            if (kon & 0x20) {
                // Bit 5 is the key-on bit. Clearing only that bit leaves the block and frequency
                // bits alone, so the note fades at its own pitch; clearing it in the shadow as
                // well makes a second mute write nothing.
                kon &= ~0x20;
                m_pChip->WriteRegister(bank * 0x100 + 0xb0 + ch, kon);
            }
        }
    }
}
