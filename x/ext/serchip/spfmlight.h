// SPFM Light: a serial box with four chip slots. Writes are stamped when
// issued and sent by a thread once the configured delay has passed.
#pragma once

#include <string>

#include "x/ext/serchip/soundinterface.h"
#include "x/misc/guard.h"
#include "x/misc/threadbase.h"
#include "x/misc/tty.h"

namespace serchip {

class CSpfmLight : public CSoundInterface, protected CThreadBase {
public:
    enum { QUEUESIZE = 1024, BAUD = 1500000, WAITMS = 3000 };

    CSpfmLight(CSoundInterfaceManager* pManager, const char* lpDevice, UINT nDelay);
    ~CSpfmLight() override;

    bool isSupportLowLevelApi() override { return true; }
    bool setData(const UINT8* pData, UINT dSendDataLen) override;
    UINT getData(UINT8* pData, UINT dGetDataLen) override;
    bool setDelay(UINT dDelay) override;
    UINT getDelay() override { return m_nDelay; }
    bool reset() override;
    size_t AddRef() override;
    size_t Release() override;
    bool Initialize() override;
    void Deinitialize() override;
    void Add(const SERCHIP_SOUND_CHIP_INFO& info) override;

    // Queues a timed write; dropped while no sender runs to take it.
    bool AddEvent(UINT nData);
    static UINT Record(UINT nSlot, UINT nAddr, UINT8 cData);

    class Chip final : public CSoundChip {
    public:
        Chip(CSpfmLight* pInterface, const SERCHIP_SOUND_CHIP_INFO& info) : CSoundChip(pInterface, info) {}
        bool setRegister(UINT dAddr, UINT dData) override;
        bool init() override;
    };

protected:
    bool Task() override;

private:
    struct QueData {
        UINT nTimestamp;
        UINT nData;
    };

    // Whole transfers until n bytes moved or the deadline passed; -1 on error.
    int Read(UINT8* pData, int n, UINT nDeadline);
    int Write(const UINT8* pData, int n, UINT nDeadline);
    template <typename STEP>
    int Repeat(STEP step, int n, UINT nDeadline);
    bool OpenSerial();

    std::string m_device;
    UINT m_nDelay;
    bool m_bReseted = false;
    CTty m_serial;
    CGuard m_ttyGuard;
    CGuard m_queGuard;
    UINT m_nQueIndex = 0;
    UINT m_nQueCount = 0;
    QueData m_que[QUEUESIZE];
};

}  // namespace serchip
