// UsbChipIf: G.I.M.I.C modules by their module name, other chips by the kind
// their device reports.
#include "x/ext/usbchipif.h"

#include <cstring>

using namespace usbchip;

namespace {

// Compares prefixes, so text after the module name does not matter. An unlisted name gives kNone.
IExternalChip::ChipType modulekind(const Devinfo& info) {
    char name[17] = {};
    // The name may use all 16 bytes; the zeroed 17th byte ends the string.
    std::memcpy(name, info.Devname, 16);
    if (std::strncmp(name, "GMC-OPN3L", 9) == 0) {
        return IExternalChip::kYMF288;
    }
    if (std::strncmp(name, "GMC-OPNA", 8) == 0) {
        return IExternalChip::kYM2608;
    }
    if (std::strncmp(name, "GMC-OPL3", 8) == 0) {
        return IExternalChip::kYMF262;
    }
    if (std::strncmp(name, "GMC-OPM", 7) == 0) {
        return IExternalChip::kYM2151;
    }
    return IExternalChip::kNone;
}

// Two device kinds share kYMF288, and a kind not listed, plain CHIP_Y8950 included, becomes kNone.
IExternalChip::ChipType chipkind(ChipType t) {
    switch (t) {
    case CHIP_YM2203:
        return IExternalChip::kYM2203;
    case CHIP_OPNA:
        return IExternalChip::kYM2608;
    case CHIP_OPN3L:
    case CHIP_YM2608NOADPCM:
        return IExternalChip::kYMF288;
    case CHIP_Y8950ADPCM:
        return IExternalChip::kY8950;
    default:
        return IExternalChip::kNone;
    }
}

}  // namespace

UsbChipIf::~UsbChipIf() {
    Deinitialize();
}

// Also returns false when the list is already open, so GetInterface() ignores the result and tests
// m_pChipBase instead.
bool UsbChipIf::Initialize() {
    if (m_pChipBase != nullptr) {
        return false;
    }
    void* p = nullptr;
    if (CreateInstance(IID_IRealChipBase, &p) != USBCHIP_ERR_NONE) {
        return false;
    }
    m_pChipBase = static_cast<IRealChipBase*>(p);
    if (m_pChipBase->initialize() != USBCHIP_ERR_NONE) {
        // Clears m_pChipBase again, so the next GetInterface() makes a fresh attempt.
        Deinitialize();
        return false;
    }
    return true;
}

void UsbChipIf::Deinitialize() {
    if (m_pChipBase == nullptr) {
        return;
    }
    // Each delete runs ~Chip(), which calls Detach() and erases the entry, and that is what ends
    // this loop. The wrappers must go before the base is deinitialized, since that deletes the
    // devices they point to.
    while (!m_chips.empty()) {
        delete m_chips.begin()->second;
    }
    m_pChipBase->deinitialize();
    m_pChipBase = nullptr;
}

// Opens the device list on first use, then returns the first free chip of the wanted kind, or
// null. The module name is tried before the reported chip type.
IExternalChip* UsbChipIf::GetInterface(IExternalChip::ChipType nChipType, UINT nClock) {
    Initialize();
    if (m_pChipBase == nullptr) {
        return nullptr;
    }
    const int n = m_pChipBase->getNumberOfChip();
    for (int i = 0; i < n; i++) {
        // An index in the map is in use, so a second request for the same kind moves on to another
        // chip. Deleting the wrapper frees the index.
        if (m_chips.count(i)) {
            continue;
        }
        void* p = nullptr;
        if (m_pChipBase->getChipInterface((size_t)i, IID_IRealChip, &p) != USBCHIP_ERR_NONE) {
            continue;
        }
        // Kept apart because p is overwritten by the next query.
        IRealChip* real = static_cast<IRealChip*>(p);
        if (m_pChipBase->getChipInterface((size_t)i, IID_IGimic, &p) == USBCHIP_ERR_NONE) {
            IGimic* gimic = static_cast<IGimic*>(p);
            Devinfo info;
            // An unknown module also yields kNone, so without the last test a request for kNone
            // would match it.
            if (gimic->getModuleInfo(&info) == USBCHIP_ERR_NONE && modulekind(info) == nChipType &&
                nChipType != IExternalChip::kNone) {
                Chip* chip = new Chip(this, real, gimic, nChipType, nClock);
                m_chips[i] = chip;
                return chip;
            }
        }
        // Reached by chips without an IGimic interface and by modules whose name did not match.
        if (m_pChipBase->getChipInterface((size_t)i, IID_IRealChip3, &p) == USBCHIP_ERR_NONE) {
            IRealChip3* real3 = static_cast<IRealChip3*>(p);
            usbchip::ChipType t = CHIP_UNKNOWN;
            real3->getChipType(&t);
            // a kind with no counterpart is never handed out
            if (chipkind(t) == nChipType && nChipType != IExternalChip::kNone) {
                // The null IGimic makes Chip::Reset() leave out the clock and volume, so nClock
                // has no effect here.
                Chip* chip = new Chip(this, real3, nullptr, nChipType, nClock);
                m_chips[i] = chip;
                return chip;
            }
        }
    }
    return nullptr;
}

// Forgets the wrapper without deleting it, as its destructor is the caller.
void UsbChipIf::Detach(Chip* pChip) {
    for (auto it = m_chips.begin(); it != m_chips.end();) {
        it = (it->second == pChip) ? m_chips.erase(it) : std::next(it);
    }
}

UsbChipIf::Chip::Chip(UsbChipIf* pUsbChipIf, IRealChip* pRealChip, IGimic* pGimic, ChipType nChipType, UINT nClock)
    : m_pUsbChipIf(pUsbChipIf), m_pRealChip(pRealChip), m_pGimic(pGimic), m_nChipType(nChipType), m_nClock(nClock) {}

UsbChipIf::Chip::~Chip() {
    m_pUsbChipIf->Detach(this);
}

// The chip is reset first, then a G.I.M.I.C module gets its clock and SSG volume set again.
void UsbChipIf::Chip::Reset() {
    m_pRealChip->reset();
    if (m_pGimic != nullptr) {
        m_pGimic->setPLLClock(m_nClock);
        m_pGimic->setSSGVolume(31);
    }
}

void UsbChipIf::Chip::WriteRegister(UINT nAddr, UINT8 cData) {
    m_pRealChip->out(nAddr, cData);
}

// No message is supported; every one is answered with 0.
int UsbChipIf::Chip::Message(UINT nMessage, int nParameter) {
    (void)nMessage;
    (void)nParameter;
    return 0;
}
