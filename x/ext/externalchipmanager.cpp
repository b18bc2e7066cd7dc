// The chip manager: USB first, then serial; wrappers by the kind found.
#include "x/ext/externalchipmanager.h"

#include <algorithm>

#include "x/ext/externalopl3.h"
#include "x/ext/externalopm.h"
#include "x/ext/externalopna.h"

// Made at the first request, so destroyed at exit before the USB device list
// and the SERCHIP manager it still uses.
CExternalChipManager* CExternalChipManager::GetInstance() {
    static CExternalChipManager sm_instance;
    return &sm_instance;
}

CExternalChipManager::~CExternalChipManager() {
    // the chips are not reset at exit, only given back
    for (IExternalChip* c : m_chips) {
        // Deleting a wrapper also deletes the back end's chip inside it, so this has to come
        // before the two back ends are shut down.
        delete c;
    }
    m_chips.clear();
    m_usbchip.Deinitialize();
    m_serchip.Deinitialize();
}

void CExternalChipManager::Deinitialize() {
    while (!m_chips.empty()) {
        IExternalChip* c = m_chips.back();
        // The pointer leaves the list before the chip is deleted, so m_chips never holds a dead
        // entry.
        m_chips.pop_back();
        c->Reset();
        delete c;
    }
    m_usbchip.Deinitialize();
    m_serchip.Deinitialize();
}

IExternalChip* CExternalChipManager::GetInterface(IExternalChip::ChipType nChipType, UINT nClock) {
    for (;;) {
        if (IExternalChip* c = GetInterfaceInner(nChipType, nClock)) {
            return c;
        }
        switch (nChipType) {
        case IExternalChip::kAY8910:
            nChipType = IExternalChip::kYM2203;
            break;
        case IExternalChip::kYM2203:
            nChipType = IExternalChip::kYMF288;
            nClock *= 2;
            break;
        case IExternalChip::kYM3438:
            nChipType = IExternalChip::kYMF288;
            break;
        case IExternalChip::kYMF288:
            nChipType = IExternalChip::kYM2608;
            break;
        case IExternalChip::kYM3812:
            nChipType = IExternalChip::kYMF262;
            // The clock follows the substitute's own input rate: a kY8950 request at 3993600
            // passes through kYM3812 unchanged and reaches kYMF262 as 15974400.
            nClock *= 4;
            break;
        case IExternalChip::kY8950:
            nChipType = IExternalChip::kYM3812;
            break;
        default:
            return nullptr;
        }
    }
}

IExternalChip* CExternalChipManager::GetInterfaceInner(IExternalChip::ChipType nChipType, UINT nClock) {
    IExternalChip* c = m_usbchip.GetInterface(nChipType, nClock);
    if (c == nullptr) {
        c = m_serchip.GetInterface(nChipType, nClock);
    }
    if (c == nullptr) {
        return nullptr;
    }
    // The wrapper follows the type tried in this round, and takes over ownership of the back end's
    // chip. From here on only the wrapper's pointer is handed out and listed, so that is the one
    // Release must be given.
    switch (nChipType) {
    case IExternalChip::kAY8910:
        c = new CExternalPsg(c);
        break;
    case IExternalChip::kYM2203:
    case IExternalChip::kYM2608:
    case IExternalChip::kYM3438:
    case IExternalChip::kYMF288:
        c = new CExternalOpna(c);
        break;
    case IExternalChip::kYM3812:
    case IExternalChip::kYMF262:
    case IExternalChip::kY8950:
        c = new CExternalOpl3(c);
        break;
    case IExternalChip::kYM2151:
        c = new CExternalOpm(c);
        break;
    default:
        break;
    }
    m_chips.push_back(c);
    return c;
}

void CExternalChipManager::Release(IExternalChip* pChip) {
    auto it = std::find(m_chips.begin(), m_chips.end(), pChip);
    if (it == m_chips.end() || pChip == nullptr) {
        return;
    }
    m_chips.erase(it);
    // Reset travels through the wrapper to the chip, so it must precede the delete that destroys
    // both.
    pChip->Reset();
    delete pChip;
}

void CExternalChipManager::Reset() {
    for (IExternalChip* c : m_chips) {
        c->Reset();
    }
}

void CExternalChipManager::Mute(bool bMute) {
    for (IExternalChip* c : m_chips) {
        c->Message(IExternalChip::kMute, bMute ? 1 : 0);
    }
}
