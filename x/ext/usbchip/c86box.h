// C86BOX: a USB box with two C-bus slots for real sound boards.
#pragma once

#include <vector>

#include "x/ext/usbchip/realchipbase.h"

namespace usbchip {

enum CBUS_BOARD_TYPE {
    CBUS_BOARD_UNKNOWN = 0,
    CBUS_BOARD_14 = 1,
    CBUS_BOARD_26 = 2,
    CBUS_BOARD_SOUND_ORCHESTRA = 18,
    CBUS_BOARD_86 = 35,
    CBUS_BOARD_118 = 6,
    CBUS_BOARD_SRN_F = 259
};

// The 24-byte slot record the box reports.
struct BOARD_INFO {
    UINT32 type;
    UINT32 nchips;
    UINT32 chiptype[4];
};
static_assert(sizeof(BOARD_INFO) == 24);

// The name of a reported board kind (low 16 bits compared), "UNKNOWN" else.
const char* c86box_boardname(UINT32 type);

class CC86Box : public CUsbDevice<UINT> {
public:
    explicit CC86Box(UINT nIndex);
    ~CC86Box() override;

    int initialize() override;
    int deinitialize() override;
    int getNumberOfChip() override;
    int getChipInterface(size_t nIndex, IID riid, void** ppInterface) override;

    int Reset();
    void Out(UINT nDevId, UINT nAddr, UINT8 cData);
    static UINT Word(UINT nDevId, UINT nAddr, UINT8 cData);

    class Chip3 final : public CShadowedChip<CC86Box> {
    public:
        Chip3(CC86Box* pC86Box, UINT nDevId, ChipType nChipType)
            : CShadowedChip(pC86Box), m_nDevId(nDevId), m_nChipType(nChipType) {}
        void out(UINT nAddr, UINT8 cData) override;
        int getChipStatus(UINT nAddr, UINT8* pStatus) override;
        void directOut(UINT nAddr, UINT8 cData) override;
        int getChipType(ChipType* pType) override;
        UINT DevId() const { return m_nDevId; }

    private:
        UINT m_nDevId;
        ChipType m_nChipType;
    };

protected:
    bool Task() override;

private:
    UINT m_nIndex;
    std::vector<Chip3*> m_chips;
};

}  // namespace usbchip
