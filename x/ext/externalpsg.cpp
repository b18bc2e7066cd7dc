// PSG wrapper: mixer shadow, muting, dropped I/O-port writes.
#include "x/ext/externalpsg.h"

namespace {
constexpr UINT8 MIXOFF = 0x3f;   // all tone and noise outputs off
}

CExternalPsg::CExternalPsg(IExternalChip* pChip) : m_pChip(pChip), m_cPsgMix(MIXOFF) {}

CExternalPsg::~CExternalPsg() {
    delete m_pChip;
}

IExternalChip::ChipType CExternalPsg::GetChipType() {
    return m_pChip->GetChipType();
}

void CExternalPsg::Reset() {
    m_cPsgMix = MIXOFF;
    m_pChip->Reset();
}

void CExternalPsg::WriteRegister(UINT nAddr, UINT8 cData) {
    if (nAddr == 0x07) {
        // bits 6-7 set the I/O ports' direction: not the real chip's business
        cData &= MIXOFF;
        if (cData == m_cPsgMix) {
            return;
        }
        m_cPsgMix = cData;
        WriteRegisterInner(nAddr, cData);
    } else if (nAddr < 0x0e) {
        WriteRegisterInner(nAddr, cData);
    }
}

int CExternalPsg::Message(UINT nMessage, int nParameter) {
    if (nMessage == kMute) {
        Mute(nParameter != 0);
    }
    return 0;
}

void CExternalPsg::Mute(bool bMute) {
    WriteRegisterInner(0x07, bMute ? MIXOFF : m_cPsgMix);
}
