// "SERCHIP.ini": [serchip] DelayTime, and one [SPFM Light(path)] section per
// serial interface with up to four chip slots.
#include "x/ext/serchip/soundinterfacemanager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/profile.h"
#include "x/ext/serchip/spfmlight.h"
#include "x/fileaccess.h"

namespace serchip {

namespace {

// Builds the serial interfaces from the settings file and lends them and their chips to callers.
// initializeInstance creates an interface for each active section that opens and adds its declared
// chips; getSoundChip then searches the interfaces in file order. m_interfaces owns the objects,
// while m_attachedInterfaces records the references handed out by getInterface. The settings path
// must be set before initializeInstance, which reads it once.
std::string s_settings;
constexpr char SPFMPREFIX[] = "SPFM Light";
constexpr size_t SPFMPREFIXLEN = sizeof(SPFMPREFIX) - 1;

// Formats without a second number ignore k: slot 1 gives "SLOT_01_CHIP_ID" for one format and,
// with k = 2, "SLOT_01_CHIP_ID_CMP2" for another.
std::string key(const char* format, UINT slot, int k = 0) {
    char buf[40];
    std::snprintf(buf, sizeof(buf), format, slot, k);
    return buf;
}

}  // namespace

CSoundInterfaceManager CSoundInterfaceManager::sm_instance;

CSoundInterfaceManager* CSoundInterfaceManager::GetInstance() {
    return &sm_instance;
}

SoundInterfaceManager* GetSoundInterfaceManager() {
    return CSoundInterfaceManager::GetInstance();
}

void CSoundInterfaceManager::SetSettingsPath(const std::string& path) {
    s_settings = path;
}

bool serchip_spfmsection(const char* title, std::string* path) {
    const size_t n = std::strlen(title);
    // The + 2 covers both parentheses. "SPFM Light(abc)" has 15 characters, so 15 - 10 - 2 = 3 are
    // copied from offset 11, giving "abc"; empty parentheses are accepted and give an empty path.
    // The prefix is compared without regard to case.
    if (n < SPFMPREFIXLEN + 2 || strncasecmp(title, SPFMPREFIX, SPFMPREFIXLEN) != 0 || title[SPFMPREFIXLEN] != '(' ||
        title[n - 1] != ')') {
        return false;
    }
    path->assign(title + SPFMPREFIXLEN + 1, n - SPFMPREFIXLEN - 2);
    return true;
}

CSoundInterfaceManager::~CSoundInterfaceManager() {
    releaseInstance();
}

size_t CSoundInterfaceManager::getInterfaceCount() {
    return m_interfaces.size();
}

SERCHIP_INTERFACE_INFO* CSoundInterfaceManager::getInterfaceInfo(size_t iInterfaceNo) {
    return (iInterfaceNo < m_interfaces.size()) ? m_interfaces[iInterfaceNo]->Info() : nullptr;
}

SoundInterface* CSoundInterfaceManager::getInterface(size_t iInterfaceNo) {
    if (iInterfaceNo >= m_interfaces.size()) {
        return nullptr;
    }
    CSoundInterface* i = m_interfaces[iInterfaceNo];
    // Each call adds an entry and a reference, so an interface obtained twice has to be released
    // twice.
    m_attachedInterfaces.push_back(i);
    i->AddRef();
    return i;
}

bool CSoundInterfaceManager::releaseInterface(SoundInterface* pSoundInterface) {
    // An interface that was not handed out, or was already returned, is refused with its count
    // untouched. The pointer is only compared, and the listed one is then used.
    auto it = std::find(m_attachedInterfaces.begin(), m_attachedInterfaces.end(), pSoundInterface);
    if (it == m_attachedInterfaces.end()) {
        return false;
    }
    CSoundInterface* i = *it;
    m_attachedInterfaces.erase(it);
    i->Release();
    return true;
}

bool CSoundInterfaceManager::releaseAllInterface() {
    while (!m_attachedInterfaces.empty()) {
        releaseInterface(m_attachedInterfaces.back());
    }
    return true;
}

SoundChip* CSoundInterfaceManager::getSoundChip(SC_CHIP_TYPE iSoundChipType, UINT dClock) {
    if (iSoundChipType == SC_TYPE_NONE) {
        return nullptr;
    }
    for (CSoundInterface* i : m_interfaces) {
        if (CSoundChip* chip = i->GetSoundChip(iSoundChipType, dClock)) {
            return chip;
        }
    }
    return nullptr;
}

// The chip stays listed, free for the next request.
bool CSoundInterfaceManager::releaseSoundChip(SoundChip* pSoundChip) {
    if (pSoundChip != nullptr) {
        // The cast is unchecked, so the pointer must have come from getSoundChip.
        static_cast<CSoundChip*>(pSoundChip)->Release();
    }
    return true;
}

bool CSoundInterfaceManager::releaseAllSoundChip() {
    return releaseAllInterface();
}

bool CSoundInterfaceManager::setDelay(UINT dMSec) {
    // Too long a delay is refused outright and the old one stays in force everywhere.
    if (dMSec > MAXDELAY) {
        return false;
    }
    m_nDelayTime = dMSec;
    for (CSoundInterface* i : m_interfaces) {
        i->setDelay(dMSec);
    }
    return true;
}

UINT CSoundInterfaceManager::getDelay() {
    return m_nDelayTime;
}

bool CSoundInterfaceManager::reset() {
    bool ok = true;
    for (CSoundInterface* i : m_interfaces) {
        // reset() stands before && so that a failure on one interface does not skip the others.
        ok = i->reset() && ok;
    }
    return ok;
}

// Adds to m_interfaces without clearing it, so releaseInstance has to come before a second call.
// The result is true even when no interface could be set up.
bool CSoundInterfaceManager::initializeInstance() {
    const std::string path = s_settings.empty() ? std::string(file_getcd("SERCHIP.ini")) : s_settings;
    PFILEH pf = profile_open(path.c_str(), PFILEH_READONLY);
    const int delay = profile_readint("serchip", "DelayTime", 0, pf);
    // a delay beyond ten seconds would stall the machine for that long
    m_nDelayTime = (UINT)std::clamp(delay, 0, (int)MAXDELAY);

    std::vector<char> names(65536, '\0');
    const UINT len = profile_getsectionnames(names.data(), (UINT)names.size(), pf);
    // The names lie one after another, each ended by a zero byte; off steps over a name and its
    // terminator, and this happens before any continue so that a skipped section cannot stall the
    // loop.
    for (UINT off = 0; off < len;) {
        const char* title = names.data() + off;
        off += (UINT)std::strlen(title) + 1;
        std::string device;
        if (!serchip_spfmsection(title, &device) || profile_readint(title, "ACTIVE", 0, pf) == 0) {
            continue;
        }
        CSpfmLight* spfm = new CSpfmLight(this, device.c_str(), m_nDelayTime);
        if (!spfm->Initialize()) {
            // Not listed yet, so the Detach call from its destructor finds nothing to remove.
            delete spfm;
            continue;
        }
        for (UINT slot = 0; slot < 4; slot++) {
            SERCHIP_SOUND_CHIP_INFO info;
            std::memset(&info, 0, sizeof(info));
            info.dBusID = slot;
            profile_read(title, key("SLOT_%02d_CHIP_NAME", slot).c_str(), "", info.cSoundChipName,
                         sizeof(info.cSoundChipName), pf);
            info.iSoundChip = (SC_CHIP_TYPE)profile_readint(title, key("SLOT_%02d_CHIP_ID", slot).c_str(), 0, pf);
            info.dClock = (UINT)profile_readint(title, key("SLOT_%02d_CHIP_CLOCK", slot).c_str(), 0, pf);
            // An ID of 0, also the default for a missing key, marks an empty slot; the remaining
            // slots are still read.
            if (info.iSoundChip == SC_TYPE_NONE) {
                continue;
            }
            for (int k = 0; k < 2; k++) {
                // Keys count the alternatives from 1 and the array from 0. A missing pair stays 0,
                // which getSoundChip cannot match because it refuses SC_TYPE_NONE.
                info.iCompatibleSoundChip[k] =
                    (SC_CHIP_TYPE)profile_readint(title, key("SLOT_%02d_CHIP_ID_CMP%d", slot, k + 1).c_str(), 0, pf);
                info.dCompatibleClock[k] =
                    (UINT)profile_readint(title, key("SLOT_%02d_CHIP_CLOCK_CMP%d", slot, k + 1).c_str(), 0, pf);
            }
            info.dSoundLocation =
                (SC_CHIP_LOCATION)profile_readint(title, key("SLOT_%02d_CHIP_LOCATION", slot).c_str(), 0, pf);
            spfm->Add(info);
        }
        m_interfaces.push_back(spfm);
    }
    if (pf != nullptr) {
        profile_close(pf);
    }
    return true;
}

bool CSoundInterfaceManager::releaseInstance() {
    // The destructor calls Detach, which removes the entry; without that this loop would not end.
    while (!m_interfaces.empty()) {
        delete m_interfaces.back();
    }
    m_attachedInterfaces.clear();
    return true;
}

// Called by a dying interface. It may be attached several times, so all its entries go, not just
// the first.
void CSoundInterfaceManager::Detach(CSoundInterface* pInterface) {
    m_interfaces.erase(std::remove(m_interfaces.begin(), m_interfaces.end(), pInterface), m_interfaces.end());
    m_attachedInterfaces.erase(std::remove(m_attachedInterfaces.begin(), m_attachedInterfaces.end(), pInterface),
                               m_attachedInterfaces.end());
}

}  // namespace serchip
