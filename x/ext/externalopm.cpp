// YM2151 wrapper: connection and total-level shadows, muting by carriers.
#include "x/ext/externalopm.h"

#include <cstring>

#include "x/ext/externalopna.h"

CExternalOpm::CExternalOpm(IExternalChip* pChip) : m_pChip(pChip) {
    // 7Fh is the greatest attenuation, so unmuting before the guest has set any level leaves the
    // operators silent.
    std::memset(m_cTtl, 0x7f, sizeof(m_cTtl));
}

CExternalOpm::~CExternalOpm() {
    delete m_pChip;
}

IExternalChip::ChipType CExternalOpm::GetChipType() {
    return m_pChip->GetChipType();
}

void CExternalOpm::Reset() {
    std::memset(m_cAlgorithm, 0, sizeof(m_cAlgorithm));
    std::memset(m_cTtl, 0x7f, sizeof(m_cTtl));
    m_pChip->Reset();
}

void CExternalOpm::WriteRegister(UINT nAddr, UINT8 cData) {
    if ((nAddr & 0xe0) == 0x60) {
        m_cTtl[nAddr & 0x1f] = cData;
    } else if ((nAddr & 0xf8) == 0x20) {
        m_cAlgorithm[nAddr & 7] = cData;
    }
    m_pChip->WriteRegister(nAddr, cData);
}

int CExternalOpm::Message(UINT nMessage, int nParameter) {
    if (nMessage == kMute) {
        Mute(nParameter != 0);
    }
    return 0;
}

void CExternalOpm::SetVolume(UINT nChannel, int nVolume) {
    UINT mask = extchip_opmask[m_cAlgorithm[nChannel & 7] & 7];
    // Registers of one channel lie 8 apart, one per operator. Channel 2 with connection 4 has mask
    // 0Ch, so only 72h and 7Ah are written. The writes go straight to the chip, leaving the
    // guest's levels in m_cTtl for unmuting.
    for (UINT i = nChannel & 7; mask != 0; i += 8, mask >>= 1) {
        if (mask & 1) {
            m_pChip->WriteRegister(0x60 + i, extchip_level(m_cTtl[i], nVolume));
        }
    }
}

void CExternalOpm::Mute(bool bMute) {
    for (UINT ch = 0; ch < 8; ch++) {
        // -127 pushes any level to 7Fh, and 0 writes the shadowed level back.
        SetVolume(ch, bMute ? -127 : 0);
    }
}
