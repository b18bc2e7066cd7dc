// Sound interfaces and their chips: which chip answers a kind and clock.
#include "x/ext/serchip/soundinterface.h"

#include <cstring>

#include "x/ext/serchip/soundinterfacemanager.h"

namespace serchip {

// Lends out the chips of an interface and keeps the counts straight. GetSoundChip marks a matching
// free chip as used and takes a reference on the interface; the chip's Release undoes both. Chips
// and interfaces unlist themselves when destroyed, so teardown loops rely on the destructors to
// shrink the containers.
CSoundChip::CSoundChip(CSoundInterface* pInterface, const SERCHIP_SOUND_CHIP_INFO& info)
    : m_pInterface(pInterface), m_info(info) {}

// A chip still in use gives back its interface reference first, then leaves the map; the interface
// must therefore outlive it.
CSoundChip::~CSoundChip() {
    Release();
    m_pInterface->Delete(m_info.dBusID);
}

bool CSoundChip::IsMatch(SC_CHIP_TYPE nChipType, UINT nClock) const {
    if (m_info.iSoundChip == nChipType && m_info.dClock == nClock) {
        return true;
    }
    for (int k = 0; k < 2; k++) {
        if (m_info.iCompatibleSoundChip[k] == nChipType && m_info.dCompatibleClock[k] == nClock) {
            return true;
        }
    }
    return false;
}

bool CSoundChip::Release() {
    const bool used = m_info.bIsUsed;
    // The flag guards the count: a second Release returns false and takes no further reference
    // away.
    if (used) {
        m_info.bIsUsed = false;
        m_pInterface->Release();
    }
    return used;
}

CSoundInterface::CSoundInterface(CSoundInterfaceManager* pManager, const char* lpName) : m_pManager(pManager) {
    std::memset(&m_info, 0, sizeof(m_info));
    // whole UTF-8 sequences only
    size_t n = std::strlen(lpName);
    if (n > sizeof(m_info.cInterfaceName) - 1) {
        n = sizeof(m_info.cInterfaceName) - 1;
        // Steps back to a lead byte: if a three-byte character starts at 62, n goes from 63 to 62
        // and the character is dropped whole. The memset supplies the terminator.
        while (n > 0 && ((UINT8)lpName[n] & 0xc0) == 0x80) {
            n--;
        }
    }
    std::memcpy(m_info.cInterfaceName, lpName, n);
}

CSoundInterface::~CSoundInterface() {
    // Each delete erases its own entry through Delete, so begin() has to be fetched anew.
    while (!m_chips.empty()) {
        delete m_chips.begin()->second;
    }
    m_pManager->Detach(this);
}

size_t CSoundInterface::AddRef() {
    return ++m_nRef;
}

size_t CSoundInterface::Release() {
    if (m_nRef > 0) {
        m_nRef--;
    }
    return m_nRef;
}

CSoundChip* CSoundInterface::GetSoundChip(SC_CHIP_TYPE nChipType, UINT nClock) {
    // Lower bus IDs are tried first.
    for (auto& [bus, chip] : m_chips) {
        SERCHIP_SOUND_CHIP_INFO* info = chip->getSoundChipInfo();
        if (!info->bIsUsed && chip->IsMatch(nChipType, nClock)) {
            info->bIsUsed = true;
            AddRef();
            return chip;
        }
    }
    return nullptr;
}

void CSoundInterface::Delete(UINT nBusID) {
    if (m_chips.erase(nBusID)) {
        m_info.iSoundChipCount--;
    }
}

}  // namespace serchip
