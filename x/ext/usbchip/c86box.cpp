// C86BOX wire protocol: slot records by control transfer, register writes as
// 32-bit words, up to 14 per packet.
#include "x/ext/usbchip/c86box.h"

#include <cstdio>
#include <cstring>

namespace usbchip {

namespace {

// Finds the box, reads which boards and chips sit in its two slots and turns register writes into
// 32-bit words. initialize() creates a Chip3 for each chip it accepts and starts the sender; out()
// queues words that Task() packs, while directOut() and Reset() go past the queue. The chips
// belong to the box and are deleted in deinitialize() whatever references are held, so interfaces
// handed out must not be used after that.
constexpr UINT VID = 0x16c0;
constexpr UINT PID = 0x27d8;
constexpr const char* PRODUCT = "C86BOX";
constexpr UINT MAXCHIPS = 4;   // kinds the slot record holds

struct BoardName {
    UINT nId;
    const char* lpName;
};

constexpr BoardName s_names[] = {
    {1, "PC-9801-14"}, {2, "PC-9801-26K"}, {18, "ORCHESTRA"}, {34, "ORCHESTRA-L"}, {50, "ORCHESTRA-V"},
    {66, "ORCHESTRA-VS"}, {82, "ORCHESTRA-LS"}, {98, "ORCHESTRA-MATE"}, {114, "MMO"}, {130, "LITTLE"},
    {146, "LITTLE-L"}, {162, "LITTLE-RS"}, {178, "LITTLE-LS"}, {194, "LITTLE-SS"}, {210, "LITTLE-MATE"},
    {226, "LITTLE-FELLOW"}, {242, "JOY2"}, {258, "GRANPRI"}, {274, "TN-F3FM"}, {3, "PC-9801-73"},
    {35, "PC-9801-86"}, {67, "ASB-01"}, {83, "SPEAKBOARD"}, {99, "SPB98"}, {115, "SB86"},
    {131, "SOUNDEDGE"}, {147, "WINDUO"}, {163, "OTOMI"}, {179, "WAVEMASTER"}, {195, "WAVESIMIT"},
    {211, "WAVESTAR"}, {227, "WSN-A4F"}, {4, "SB16"}, {20, "SB16"}, {36, "SB16VALUE"}, {52, "PW-T64S"},
    {68, "PC-SB2"}, {84, "WGS-98S"}, {243, "SXM-F"}, {100, "SRB-G"}, {116, "MIDI-3"}, {5, "SB-AWE32"},
    {6, "PC-9801-118"},
};
static_assert(sizeof(s_names) / sizeof(s_names[0]) == 43);

}  // namespace

const char* c86box_boardname(UINT32 type) {
    for (const BoardName& b : s_names) {
        // A type of 00010023h is compared as 23h = 35 and gives PC-9801-86.
        if (b.nId == (type & 0xffff)) {
            return b.lpName;
        }
    }
    return "UNKNOWN";
}

CC86Box::CC86Box(UINT nIndex) : m_nIndex(nIndex) {}

CC86Box::~CC86Box() {
    deinitialize();
}

int CC86Box::initialize() {
    if (!m_usb.Open(VID, PID, m_nIndex, PRODUCT)) {
        return USBCHIP_ERR_NODEVICE;
    }
    for (UINT slot = 0; slot < 2; slot++) {
        UINT8 raw[sizeof(BOARD_INFO)];
        // A slot that fails or answers short is skipped, so it does not hide the other one.
        if (m_usb.CtrlXfer(0xc0, 0x81, 0, (uint16_t)slot, raw, sizeof(raw)) != (int)sizeof(raw)) {
            continue;
        }
        BOARD_INFO info;
        std::memcpy(&info, raw, sizeof(info));
        std::printf("Found %s in C86BOX-Slot#%c / chips: %d\n", c86box_boardname(info.type), 'A' + slot,
                    (int)info.nchips);
        // the record names four chips at most; no kind exists for more
        const UINT n = (info.nchips < MAXCHIPS) ? info.nchips : MAXCHIPS;
        for (UINT j = 0; j < n; j++) {
            // Each slot spans eight device numbers: the second chip in slot B gets 1 + 8 = 9.
            m_chips.push_back(new Chip3(this, j + slot * 8, (ChipType)info.chiptype[j]));
        }
    }
    if (m_chips.empty()) {
        m_usb.Close();
        return USBCHIP_ERR_NODEVICE;
    }
    // The sender starts last, on an empty queue and with the chip list complete.
    ClearQueue();
    Start();
    return USBCHIP_ERR_NONE;
}

int CC86Box::deinitialize() {
    // The sender stops first because Task() uses the device. Clearing the list below lets the
    // destructor run this again without deleting a chip twice.
    Stop();
    m_usb.Close();
    for (Chip3* c : m_chips) {
        delete c;
    }
    m_chips.clear();
    return USBCHIP_ERR_NONE;
}

int CC86Box::getNumberOfChip() {
    return (int)m_chips.size();
}

int CC86Box::getChipInterface(size_t nIndex, IID riid, void** ppInterface) {
    if (ppInterface == nullptr) {
        return USBCHIP_ERR_INVALID_PARAM;
    }
    if (nIndex >= m_chips.size()) {
        return USBCHIP_ERR_NODEVICE;
    }
    if (riid != IID_IRealChip && riid != IID_IRealChip2 && riid != IID_IRealChip3) {
        return USBCHIP_ERR_UNSUPPORTED;
    }
    m_chips[nIndex]->AddRef();
    *ppInterface = static_cast<IRealChip3*>(m_chips[nIndex]);
    return USBCHIP_ERR_NONE;
}

int CC86Box::Reset() {
    // Queued writes are dropped first, so they do not follow the reset to the device.
    ClearQueue();
    int r;
    {
        CGuardLock l(m_usbGuard);
        r = m_usb.CtrlXfer(0x40, 0x11, 0, 0, nullptr, 0);
    }
    return (r < 0) ? USBCHIP_ERR_UNKNOWN : USBCHIP_ERR_NONE;
}

UINT CC86Box::Word(UINT nDevId, UINT nAddr, UINT8 cData) {
    // Data sits in bits 0-7, the address in 8-16 and the device in 17-23: device 9, address 128h
    // and data 0Fh give 13280Fh.
    return cData | ((nAddr & 0x1ff) << 8) | ((nDevId & 0x7f) << 17);
}

void CC86Box::Out(UINT nDevId, UINT nAddr, UINT8 cData) {
    Push(Word(nDevId, nAddr, cData));
}

bool CC86Box::Task() {
    return SendStep([this](UINT8* buf) {
        int n = 0;
        // Asks room for two words though one is added: with 64-byte packets n = 52 passes (60 <=
        // 63) and n = 56 does not, which gives 14 words.
        while (n + 8 <= PACKET - 1) {
            const UINT* w = Front();
            if (w == nullptr) {
                break;
            }
            for (int k = 0; k < 4; k++) {
                buf[n++] = (UINT8)(*w >> (k * 8));
            }
            Pop();
        }
        return n;
    });
}

void CC86Box::Chip3::out(UINT nAddr, UINT8 cData) {
    if (nAddr < CRegisterShadow::SIZE) {
        // Comes before Set() and the new write, so whatever is replayed goes ahead of the new
        // value and cannot overwrite it.
        m_sReg.ReplayIfLost(m_pDevice->LostPackets(), [this](UINT a, UINT8 d) { m_pDevice->Out(m_nDevId, a, d); });
        m_sReg.Set(nAddr, cData);
        m_pDevice->Out(m_nDevId, nAddr, cData);
    }
}

int CC86Box::Chip3::getChipStatus(UINT nAddr, UINT8* pStatus) {
    (void)nAddr;
    (void)pStatus;
    return USBCHIP_ERR_NOT_IMPLEMENTED;
}

void CC86Box::Chip3::directOut(UINT nAddr, UINT8 cData) {
    if (nAddr >= CRegisterShadow::SIZE) {
        return;
    }
    m_sReg.Set(nAddr, cData);
    const UINT w = Word(m_nDevId, nAddr, cData);
    // Same low-byte-first order as in Task(), but sent past the queue, so it can overtake waiting
    // writes.
    const UINT8 bytes[] = {(UINT8)w, (UINT8)(w >> 8), (UINT8)(w >> 16), (UINT8)(w >> 24)};
    m_pDevice->Transaction(bytes, sizeof(bytes));
}

int CC86Box::Chip3::getChipType(ChipType* pType) {
    if (pType != nullptr) {
        *pType = m_nChipType;
    }
    return USBCHIP_ERR_NONE;
}

}  // namespace usbchip
