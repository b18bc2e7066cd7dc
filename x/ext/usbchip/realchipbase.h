// The usbchip device list: finds the attached USB sound devices once and
// counts their chips across devices.
#pragma once

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstring>
#include <vector>

#include "x/ext/usbchip/usbchip.h"
#include "x/misc/guard.h"
#include "x/misc/threadbase.h"
#include "x/misc/usbdev.h"

namespace usbchip {

class CRealChipBase : public IRealChipBase {
public:
    // One USB device kind.
    class CDevice : public IRealChipBase {
    public:
        virtual ~CDevice() = default;
    };

    static CRealChipBase* GetInstance();

    size_t AddRef() override;
    size_t Release() override;
    int initialize() override;
    int deinitialize() override;
    int getNumberOfChip() override;
    int getChipInterface(size_t nIndex, IID riid, void** ppInterface) override;

    virtual ~CRealChipBase();

private:
    size_t m_nRef = 0;
    std::vector<CDevice*> m_devices;
    static CRealChipBase sm_instance;
};

// What both device kinds share: the USB handle, a register-write queue of
// 1024 entries emptied by the sender thread, and 64-byte transactions.
template <typename ENTRY>
class CUsbDevice : public CRealChipBase::CDevice, protected CThreadBase {
public:
    enum { QUEUESIZE = 1024, PACKET = 64 };

    size_t AddRef() override { return ++m_nRef; }
    size_t Release() override { return m_nRef ? --m_nRef : 0; }

    // Up to 63 bytes out (FFh after them), and a 64-byte answer when m > 0.
    int Transaction(const void* pData, int nSize, void* pRecv = nullptr, int nRecv = 0) {
        if (!m_usb.IsOpened()) {
            return USBCHIP_ERR_NODEVICE;
        }
        if (pData == nullptr || nSize <= 0 || nSize > PACKET - 1) {
            return USBCHIP_ERR_INVALID_PARAM;
        }
        UINT8 packet[PACKET];
        std::memcpy(packet, pData, (size_t)nSize);
        std::memset(packet + nSize, 0xff, (size_t)(PACKET - nSize));
        int moved;
        {
            CGuardLock l(m_usbGuard);
            moved = m_usb.WriteBulk(packet, PACKET);
            if (moved == PACKET && nRecv > 0) {
                moved = m_usb.ReadBulk(packet, PACKET);
            }
        }
        if (moved != PACKET) {
            return USBCHIP_ERR_UNKNOWN;
        }
        if (pRecv != nullptr && nRecv > 0) {
            std::memcpy(pRecv, packet, (size_t)std::min(nRecv, (int)PACKET));
        }
        return USBCHIP_ERR_NONE;
    }

    // Packets the sender could not deliver so far: a chip that sees this
    // change has lost writes and replays its registers.
    UINT LostPackets() const { return m_nLost.load(); }

protected:
    size_t m_nRef = 1;
    CUsbDev m_usb;
    CGuard m_usbGuard;
    CGuard m_queGuard;
    UINT m_nQueIndex = 0;
    UINT m_nQueCount = 0;
    ENTRY m_que[QUEUESIZE];
    std::atomic<UINT> m_nLost{0};

    // Blocks the caller while the queue is full.
    void Push(const ENTRY& e) {
        m_queGuard.Enter();
        while (m_nQueCount >= QUEUESIZE) {
            m_queGuard.Leave();
            Delay();
            m_queGuard.Enter();
        }
        m_que[(m_nQueIndex + m_nQueCount) % QUEUESIZE] = e;
        m_nQueCount++;
        m_queGuard.Leave();
    }

    void ClearQueue() {
        CGuardLock l(m_queGuard);
        m_nQueIndex = 0;
        m_nQueCount = 0;
    }

    // Under the queue lock: the oldest entry, or null.
    const ENTRY* Front() const { return m_nQueCount ? &m_que[m_nQueIndex] : nullptr; }
    void Pop() {
        m_nQueIndex = (m_nQueIndex + 1) % QUEUESIZE;
        m_nQueCount--;
    }

    // One sender step: `pack` moves queued entries into the buffer under the
    // queue lock and returns the bytes packed; they go out after it.
    template <typename PACK>
    bool SendStep(PACK pack) {
        UINT8 buf[PACKET];
        int n;
        {
            CGuardLock l(m_queGuard);
            n = pack(buf);
        }
        if (n > 0) {
            if (Transaction(buf, n) != USBCHIP_ERR_NONE) {
                m_nLost++;
            }
        } else {
            Delay();
        }
        return true;
    }
};

// The registers a chip was given, replayed in full once the device lost a
// packet, so that the real chip does not keep a wrong state.
class CRegisterShadow {
public:
    enum { SIZE = 512 };
    void Clear() {
        std::memset(m_sReg, 0, sizeof(m_sReg));
        m_written.reset();
    }
    void Set(UINT nAddr, UINT8 cData) {
        m_sReg[nAddr] = cData;
        m_written.set(nAddr);
    }
    UINT8 Get(UINT nAddr) const { return m_sReg[nAddr]; }
    // Calls out(address, data) for every written register when `lost` moved on.
    template <typename OUT>
    void ReplayIfLost(UINT lost, OUT out) {
        if (lost == m_nSeen) {
            return;
        }
        m_nSeen = lost;
        for (UINT a = 0; a < SIZE; a++) {
            if (m_written.test(a)) {
                out(a, m_sReg[a]);
            }
        }
    }

private:
    UINT8 m_sReg[SIZE] = {};
    std::bitset<SIZE> m_written;
    UINT m_nSeen = 0;
};

// What the chips of both device kinds share: the references are the
// device's, reads come from the register shadow, a reset clears it.
template <typename DEVICE>
class CShadowedChip : public IRealChip3 {
public:
    size_t AddRef() override { return m_pDevice->AddRef(); }
    size_t Release() override { return m_pDevice->Release(); }
    int reset() override {
        m_sReg.Clear();
        return m_pDevice->Reset();
    }
    UINT8 in(UINT nAddr) override { return (nAddr < CRegisterShadow::SIZE) ? m_sReg.Get(nAddr) : 0xff; }

protected:
    explicit CShadowedChip(DEVICE* pDevice) : m_pDevice(pDevice) {}
    DEVICE* m_pDevice;
    CRegisterShadow m_sReg;
};

}  // namespace usbchip
