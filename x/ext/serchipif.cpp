// CSerChipIf: chip kinds mapped between the two enumerations.
#include "x/ext/serchipif.h"

#include "x/ext/serchip/soundinterfacemanager.h"

using namespace serchip;

namespace {

// Lends the chips of the SERCHIP manager to callers as IExternalChip objects, translating chip
// kinds through one table. GetInterface() brings the manager up when needed, and the Chip it
// returns gives its SoundChip back through Detach() when deleted. The shared state is m_pManager:
// while it is null, Reset(), Detach() and Deinitialize() do nothing.
struct KINDPAIR {
    IExternalChip::ChipType ext;
    SC_CHIP_TYPE sc;
};

// No kind occurs twice in either column, so mapping there and back gives the same kind. kYM3438 is
// paired with SC_TYPE_YM2612.
constexpr KINDPAIR kinds[] = {
    {IExternalChip::kAY8910, SC_TYPE_AY8910}, {IExternalChip::kYM2203, SC_TYPE_YM2203},
    {IExternalChip::kYM2608, SC_TYPE_YM2608}, {IExternalChip::kYM3438, SC_TYPE_YM2612},
    {IExternalChip::kYMF288, SC_TYPE_YMF288}, {IExternalChip::kYM3812, SC_TYPE_YM3812},
    {IExternalChip::kYMF262, SC_TYPE_YMF262}, {IExternalChip::kY8950, SC_TYPE_Y8950},
    {IExternalChip::kYM2151, SC_TYPE_YM2151},
};

SC_CHIP_TYPE tosc(IExternalChip::ChipType t) {
    for (const KINDPAIR& k : kinds) {
        if (k.ext == t) {
            return k.sc;
        }
    }
    return SC_TYPE_NONE;
}

IExternalChip::ChipType toext(SC_CHIP_TYPE t) {
    for (const KINDPAIR& k : kinds) {
        if (k.sc == t) {
            return k.ext;
        }
    }
    return IExternalChip::kNone;
}

}  // namespace

CSerChipIf::~CSerChipIf() {
    Deinitialize();
}

bool CSerChipIf::Initialize() {
    // A second call returns false and leaves the running manager alone, so GetInterface() tests
    // the pointer and not this result.
    if (m_pManager != nullptr) {
        return false;
    }
    m_pManager = GetSoundInterfaceManager();
    if (m_pManager->initializeInstance()) {
        Reset();
        return true;
    }
    Deinitialize();
    return false;
}

void CSerChipIf::Deinitialize() {
    if (m_pManager != nullptr) {
        // Chips go back before the instance is released. With the pointer cleared, a Chip deleted
        // later makes Detach() do nothing.
        m_pManager->releaseAllSoundChip();
        m_pManager->releaseInstance();
        m_pManager = nullptr;
    }
}

void CSerChipIf::Reset() {
    if (m_pManager != nullptr) {
        m_pManager->reset();
    }
}

IExternalChip* CSerChipIf::GetInterface(IExternalChip::ChipType nChipType, UINT nClock) {
    Initialize();
    if (m_pManager == nullptr) {
        return nullptr;
    }
    SoundChip* chip = m_pManager->getSoundChip(tosc(nChipType), nClock);
    return chip ? new Chip(this, chip) : nullptr;
}

void CSerChipIf::Detach(SoundChip* pSoundChip) {
    if (m_pManager != nullptr) {
        m_pManager->releaseSoundChip(pSoundChip);
    }
}

CSerChipIf::Chip::~Chip() {
    m_pSerChipIf->Detach(m_pSoundChip);
}

IExternalChip::ChipType CSerChipIf::Chip::GetChipType() {
    SC_CHIP_TYPE t = m_pSoundChip->getSoundChipType();
    // The kind in the chip's info record takes precedence over the one from getSoundChipType().
    if (const SERCHIP_SOUND_CHIP_INFO* info = m_pSoundChip->getSoundChipInfo()) {
        t = info->iSoundChip;
    }
    return toext(t);
}

void CSerChipIf::Chip::WriteRegister(UINT nAddr, UINT8 cData) {
    m_pSoundChip->setRegister(nAddr, cData);
}

int CSerChipIf::Chip::Message(UINT nMessage, int nParameter) {
    (void)nMessage;
    (void)nParameter;
    return 0;
}
