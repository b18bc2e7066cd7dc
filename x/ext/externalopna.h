// The chip manager's wrapper around an OPN-family chip: what the real chip has.
#pragma once

#include "x/ext/externalchip.h"

class CExternalOpna : public IExternalChip {
public:
    bool HasPsg() const { return m_bHasPsg; }
    bool HasRhythm() const { return m_bHasRhythm; }
    bool HasADPCM() const { return m_bHasADPCM; }

protected:
    bool m_bHasPsg = false;
    bool m_bHasExtend = false;
    bool m_bHasRhythm = false;
    bool m_bHasADPCM = false;
};
