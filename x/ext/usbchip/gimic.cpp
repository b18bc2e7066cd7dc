// G.I.M.I.C wire protocol: register records packed into 64-byte packets,
// commands introduced by FDh.
#include "x/ext/usbchip/gimic.h"

#include <cstdio>
#include <cstring>

namespace usbchip {

namespace {

// Drives a USB module that carries one sound chip. initialize() reads the module's name, derives
// the chip kind from it and starts the sender. Register writes take one of two ways: out() queues
// them for Task() to pack, while directOut() sends them at once through Transaction(), as the
// commands do. The chip kind is shared state: it decides which volume and clock commands are
// accepted and how GetChipAddr() maps addresses, and deinitialize() sets it back to unknown.
constexpr UINT VID = 0x16c0;
constexpr UINT PID = 0x05e5;
constexpr const char* PRODUCT = "GIMIC";

bool prefix(const char* name, const char* p) {
    return std::strncmp(name, p, std::strlen(p)) == 0;
}

UINT32 le32(const UINT8* p) {
    // Low byte first: 00 12 7A 00 gives 007A1200h = 8000000. The cast keeps the top byte from
    // being shifted into the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((UINT32)p[3] << 24);
}

}  // namespace

CGimic::CGimic(UINT nIndex) : m_nIndex(nIndex), m_gimic2(this), m_chip3(this) {}

CGimic::~CGimic() {
    Stop();
    m_usb.Close();
}

int CGimic::initialize() {
    if (!m_usb.Open(VID, PID, m_nIndex, PRODUCT)) {
        return USBCHIP_ERR_NODEVICE;
    }
    Devinfo info;
    std::memset(&info, 0, sizeof(info));
    if (m_gimic2.getModuleInfo(&info) != USBCHIP_ERR_NONE) {
        m_usb.Close();
        return USBCHIP_ERR_NODEVICE;
    }
    std::printf("Found G.I.M.I.C!\n");
    std::printf("Devname: %.16s\n", info.Devname);
    std::printf("    Rev: %d\n", info.Rev);
    std::printf(" Serial: %.15s\n", info.Serial);
    // The zeroed 17th byte ends the string even when all 16 name bytes are used.
    char name[17] = {};
    std::memcpy(name, info.Devname, 16);
    // No prefix begins another, so the order of the tests is free. Without a match the call still
    // succeeds and the chip kind stays as it was.
    if (prefix(name, "GMC-OPN3L")) {
        m_nChipType = CHIP_OPN3L;
    } else if (prefix(name, "GMC-OPM")) {
        m_nChipType = CHIP_OPM;
    } else if (prefix(name, "GMC-OPNA")) {
        m_nChipType = CHIP_OPNA;
    } else if (prefix(name, "GMC-OPL3")) {
        m_nChipType = CHIP_OPL3;
    }
    ClearQueue();
    Start();
    return USBCHIP_ERR_NONE;
}

int CGimic::deinitialize() {
    Stop();
    m_usb.Close();
    m_nChipType = CHIP_UNKNOWN;
    return USBCHIP_ERR_NONE;
}

int CGimic::getNumberOfChip() {
    return (m_nChipType != CHIP_UNKNOWN) ? 1 : 0;
}

int CGimic::getChipInterface(size_t nIndex, IID riid, void** ppInterface) {
    if (ppInterface == nullptr) {
        return USBCHIP_ERR_INVALID_PARAM;
    }
    if (nIndex != 0) {
        return USBCHIP_ERR_NODEVICE;
    }
    switch (riid) {
    case IID_IRealChip:
    case IID_IRealChip2:
    case IID_IRealChip3:
        AddRef();
        *ppInterface = static_cast<IRealChip3*>(&m_chip3);
        return USBCHIP_ERR_NONE;
    case IID_IGimic:
    case IID_IGimic2:
        AddRef();
        *ppInterface = static_cast<IGimic2*>(&m_gimic2);
        return USBCHIP_ERR_NONE;
    default:
        return USBCHIP_ERR_UNSUPPORTED;
    }
}

int CGimic::Reset() {
    // Writes still queued are dropped instead of following the reset.
    ClearQueue();
    static const UINT8 cmd[] = {0xfd, 0x82};
    return Transaction(cmd, sizeof(cmd));
}

void CGimic::Out(UINT nAddr, UINT8 cData) {
    Push(FMDATA{(UINT16)nAddr, cData, 0});
}

int CGimic::GetInfo(UINT8 cParam, Devinfo* pInfo) {
    const UINT8 cmd[] = {0xfd, 0x91, cParam};
    UINT8 answer[sizeof(Devinfo)];
    const int r = Transaction(cmd, sizeof(cmd), answer, sizeof(answer));
    if (r == USBCHIP_ERR_NONE && pInfo != nullptr) {
        std::memcpy(pInfo, answer, sizeof(answer));
    }
    return r;
}

UINT CGimic::GetChipAddr(UINT nAddr) const {
    // For these two kinds 108h becomes C8h; for CHIP_OPM below, FCh becomes 1Ch, as FCh-FFh have
    // no record of their own. Other addresses pass unchanged.
    if ((m_nChipType == CHIP_OPNA || m_nChipType == CHIP_OPN3L) && nAddr >= 0x100 && nAddr <= 0x110) {
        return nAddr - 0x40;
    }
    if (m_nChipType == CHIP_OPM && nAddr >= 0xfc && nAddr <= 0xff) {
        return nAddr - 0xe0;
    }
    return nAddr;
}

// Records of up to 62 bytes per packet; FCh-FFh of either bank have none.
bool CGimic::Task() {
    return SendStep([this](UINT8* buf) {
        int n = 0;
        while (const FMDATA* e = Front()) {
            const UINT a = e->wAddr;
            // A first-bank write is just address and data. FDh and FEh cannot serve as address
            // bytes here, because they introduce commands and second-bank records.
            if (a <= 0xfb) {
                // Asks for one byte more than it fills: with 64-byte packets n = 60 still passes
                // (63 <= 63), which gives 31 writes in 62 bytes.
                if (n + 3 > PACKET - 1) {
                    break;
                }
                buf[n++] = (UINT8)a;
                buf[n++] = e->cData;
            } else if (a >= 0x100 && a <= 0x1fb) {
                // Address 128h with data 0Fh goes out as FE 28 0F. When that does not fit, the
                // break leaves the entry at the front for the next packet.
                if (n + 4 > PACKET - 1) {
                    break;
                }
                buf[n++] = 0xfe;
                buf[n++] = (UINT8)(a - 0x100);
                buf[n++] = e->cData;
            }
            // Also reached by addresses without a record, which are dropped here so that they do
            // not block the queue.
            Pop();
        }
        return n;
    });
}

void CGimic::Chip3::out(UINT nAddr, UINT8 cData) {
    if (nAddr < CRegisterShadow::SIZE) {
        // Must precede Set() and the new write, so that a replay cannot put an older value after
        // it.
        m_sReg.ReplayIfLost(m_pDevice->LostPackets(), [this](UINT a, UINT8 d) { m_pDevice->Out(a, d); });
        m_sReg.Set(nAddr, cData);
        m_pDevice->Out(nAddr, cData);
    }
}

int CGimic::Chip3::getChipStatus(UINT nAddr, UINT8* pStatus) {
    // Only bit 0 of the address reaches the device, and only the first of the four answer bytes is
    // passed on.
    const UINT8 cmd[] = {0xfd, 0x93, (UINT8)(nAddr & 1)};
    UINT8 answer[4];
    const int r = m_pDevice->Transaction(cmd, sizeof(cmd), answer, sizeof(answer));
    if (r == USBCHIP_ERR_NONE && pStatus != nullptr) {
        *pStatus = answer[0];
    }
    return r;
}

void CGimic::Chip3::directOut(UINT nAddr, UINT8 cData) {
    if (nAddr >= CRegisterShadow::SIZE) {
        return;
    }
    // The shadow is kept under the caller's address, before GetChipAddr() changes it, and is set
    // even when no record exists to send.
    m_sReg.Set(nAddr, cData);
    const UINT a = m_pDevice->GetChipAddr(nAddr);
    if (a <= 0xfb) {
        const UINT8 rec[] = {(UINT8)a, cData};
        m_pDevice->Transaction(rec, sizeof(rec));
    } else if (a >= 0x100 && a <= 0x1fb) {
        const UINT8 rec[] = {0xfe, (UINT8)(a - 0x100), cData};
        m_pDevice->Transaction(rec, sizeof(rec));
    }
}

int CGimic::Chip3::getChipType(ChipType* pType) {
    if (pType != nullptr) {
        *pType = m_pDevice->ModuleType();
    }
    return USBCHIP_ERR_NONE;
}

int CGimic::Gimic2::getFWVer(UINT* pMajor, UINT* pMinor, UINT* pRev, UINT* pBuild) {
    static const UINT8 cmd[] = {0xfd, 0x92};
    UINT8 answer[16];
    const int r = m_pDevice->Transaction(cmd, sizeof(cmd), answer, sizeof(answer));
    if (r == USBCHIP_ERR_NONE) {
        UINT* out[] = {pMajor, pMinor, pRev, pBuild};
        // The answer holds four 32-bit values at offsets 0, 4, 8 and 12; a null pointer skips its
        // value.
        for (int i = 0; i < 4; i++) {
            if (out[i] != nullptr) {
                *out[i] = le32(answer + i * 4);
            }
        }
    }
    return r;
}

int CGimic::Gimic2::getMBInfo(Devinfo* pInfo) {
    return m_pDevice->GetInfo(0xff, pInfo);
}

int CGimic::Gimic2::getModuleInfo(Devinfo* pInfo) {
    return m_pDevice->GetInfo(0x00, pInfo);
}

int CGimic::Gimic2::setSSGVolume(UINT8 cVolume) {
    if (m_pDevice->ModuleType() != CHIP_OPNA) {
        return USBCHIP_ERR_UNSUPPORTED;
    }
    const UINT8 cmd[] = {0xfd, 0x84, cVolume};
    return m_pDevice->Transaction(cmd, sizeof(cmd));
}

int CGimic::Gimic2::getSSGVolume(UINT8* pVolume) {
    if (m_pDevice->ModuleType() != CHIP_OPNA) {
        return USBCHIP_ERR_UNSUPPORTED;
    }
    static const UINT8 cmd[] = {0xfd, 0x86};
    UINT8 answer[1];
    const int r = m_pDevice->Transaction(cmd, sizeof(cmd), answer, sizeof(answer));
    if (r == USBCHIP_ERR_NONE && pVolume != nullptr) {
        *pVolume = answer[0];
    }
    return r;
}

int CGimic::Gimic2::setPLLClock(UINT nClock) {
    const ChipType t = m_pDevice->ModuleType();
    // CHIP_OPN3L is refused like an unknown kind, without any transfer.
    if (t != CHIP_OPNA && t != CHIP_OPM && t != CHIP_OPL3) {
        return USBCHIP_ERR_UNSUPPORTED;
    }
    // The clock goes low byte first: 8000000 is sent as 00 12 7A 00.
    const UINT8 cmd[] = {0xfd, 0x83, (UINT8)nClock, (UINT8)(nClock >> 8), (UINT8)(nClock >> 16),
                         (UINT8)(nClock >> 24)};
    return m_pDevice->Transaction(cmd, sizeof(cmd));
}

int CGimic::Gimic2::getPLLClock(UINT* pClock) {
    const ChipType t = m_pDevice->ModuleType();
    if (t != CHIP_OPNA && t != CHIP_OPM && t != CHIP_OPL3) {
        return USBCHIP_ERR_UNSUPPORTED;
    }
    static const UINT8 cmd[] = {0xfd, 0x85};
    UINT8 answer[4];
    const int r = m_pDevice->Transaction(cmd, sizeof(cmd), answer, sizeof(answer));
    if (r == USBCHIP_ERR_NONE && pClock != nullptr) {
        *pClock = le32(answer);
    }
    return r;
}

int CGimic::Gimic2::getModuleType(ChipType* pType) {
    if (pType != nullptr) {
        *pType = m_pDevice->ModuleType();
    }
    return USBCHIP_ERR_NONE;
}

}  // namespace usbchip
