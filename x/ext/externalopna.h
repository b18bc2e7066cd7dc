// The chip manager's wrapper around an OPN-family chip: what the real chip
// has, and level shadows that let it be muted and unmuted on its own.
#pragma once

#include "x/ext/externalpsg.h"

class CExternalOpna : public CExternalPsg {
public:
    explicit CExternalOpna(IExternalChip* pChip);

    bool HasPsg() const { return m_bHasPsg; }
    bool HasRhythm() const { return m_bHasRhythm; }
    bool HasADPCM() const { return m_bHasADPCM; }

    void Reset() override;
    void WriteRegister(UINT nAddr, UINT8 cData) override;
    void Mute(bool bMute) override;

protected:
    bool m_bHasPsg = false;
    bool m_bHasExtend = false;
    bool m_bHasRhythm = false;
    bool m_bHasADPCM = false;
    UINT8 m_cMode = 0;
    UINT8 m_cAlgorithm[8] = {};
    UINT8 m_cTtl[32];

    void SetVolume(UINT nChannel, int nVolume);
};

// Carrier operators per algorithm (bit k: the k-th operator in register order).
extern const UINT8 extchip_opmask[8];

// A total level made louder by `volume` (negative: quieter), kept in 0..7Fh.
UINT8 extchip_level(UINT8 ttl, int volume);
