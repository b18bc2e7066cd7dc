// OPN-family wrapper: capability flags by the real chip, mode, algorithm and
// total-level shadows, muting by carrier levels.
#include "x/ext/externalopna.h"

#include <cstring>

// Only carriers are heard directly, so changing just their levels mutes a channel without altering
// its modulators: algorithms 0 to 3 have one carrier, algorithm 7 has four.
const UINT8 extchip_opmask[8] = {0x08, 0x08, 0x08, 0x08, 0x0c, 0x0e, 0x0e, 0x0f};

UINT8 extchip_level(UINT8 ttl, int volume) {
    // A total level is an attenuation, so volume is subtracted: 20h with -127 gives 9Fh, which is
    // clamped to 7Fh.
    int level = (ttl & 0x7f) - volume;
    if (level < 0) {
        level = 0;
    } else if (level > 0x7f) {
        level = 0x7f;
    }
    return (UINT8)level;
}

CExternalOpna::CExternalOpna(IExternalChip* pChip) : CExternalPsg(pChip) {
    std::memset(m_cTtl, 0x7f, sizeof(m_cTtl));
    switch (pChip->GetChipType()) {
    case kYM2203:
        m_bHasPsg = true;
        break;
    case kYM2608:
        m_bHasPsg = m_bHasExtend = m_bHasRhythm = m_bHasADPCM = true;
        break;
    case kYM3438:
        m_bHasExtend = true;
        break;
    case kYMF288:
        m_bHasPsg = m_bHasExtend = m_bHasRhythm = true;
        break;
    default:
        break;
    }
}

void CExternalOpna::Reset() {
    m_cMode = 0;
    std::memset(m_cAlgorithm, 0, sizeof(m_cAlgorithm));
    std::memset(m_cTtl, 0x7f, sizeof(m_cTtl));
    // CExternalPsg::Reset also resets the chip, so either branch resets it exactly once, and the
    // first one restores the mixer shadow too.
    if (m_bHasPsg) {
        CExternalPsg::Reset();
    } else {
        m_pChip->Reset();
    }
}

void CExternalOpna::WriteRegister(UINT nAddr, UINT8 cData) {
    if (nAddr < 0x10) {
        if (m_bHasPsg) {
            CExternalPsg::WriteRegister(nAddr, cData);
        }
    } else if (nAddr == 0x27) {
        // the timer control bits are the emulator's own
        cData &= 0xc0;
        // With the timer bits masked off, most guest writes here change nothing: 2Ah after a reset
        // becomes 0, equals m_cMode and is not sent.
        if (m_cMode == cData) {
            return;
        }
        m_cMode = cData;
        WriteRegisterInner(nAddr, cData);
    } else if ((nAddr & 0xf0) == 0x40) {
        // The second bank starts at index 16: register 14Ch lands at 16 + 12 = 28.
        m_cTtl[((nAddr & 0x100) >> 4) + (nAddr & 15)] = cData;
        WriteRegisterInner(nAddr, cData);
    } else if ((nAddr & 0xfc) == 0xb0) {
        // The second bank's channels are numbered from 4, so 1B1h is channel 5. SetVolume uses the
        // same numbering.
        m_cAlgorithm[((nAddr & 0x100) >> 6) + (nAddr & 3)] = cData;
        WriteRegisterInner(nAddr, cData);
    } else {
        WriteRegisterInner(nAddr, cData);
    }
}

void CExternalOpna::SetVolume(UINT nChannel, int nVolume) {
    const UINT bank = (nChannel & 4) ? 0x100 : 0x000;
    const UINT ttl = (nChannel & 4) ? 16 : 0;
    UINT mask = extchip_opmask[m_cAlgorithm[nChannel & 7] & 7];
    // Operators of one channel lie 4 apart. Channel 5 with algorithm 4 gets writes to 149h and
    // 14Dh.
    for (UINT o = nChannel & 3; mask != 0; o += 4, mask >>= 1) {
        if (mask & 1) {
            m_pChip->WriteRegister(bank + 0x40 + o, extchip_level(m_cTtl[ttl + o], nVolume));
        }
    }
}

void CExternalOpna::Mute(bool bMute) {
    if (m_bHasPsg) {
        CExternalPsg::Mute(bMute);
    }
    const int vol = bMute ? -127 : 0;
    // Channel numbers run 0 to 2 and 4 to 6; number 3 does not exist in the register layout.
    for (UINT ch = 0; ch < 3; ch++) {
        SetVolume(ch, vol);
        if (m_bHasExtend) {
            SetVolume(ch + 4, vol);
        }
    }
}
