// SPFM Light protocol: FFh answered by "LT", FEh by "OK", then 4-byte
// register records (slot, bank, address, data), up to 16 per write.
#include "x/ext/serchip/spfmlight.h"

#include "x/ext/serchip/soundinterfacemanager.h"
#include "x/vq7.h"

namespace serchip {

namespace {

// Whether time a is after time b, on the wrapping 32-bit ms clock.
bool after(UINT a, UINT b) {
    // The signed difference keeps the order right across the wrap: a = 5 and b = FFFFFFF0h give
    // 21, so a counts as later. This holds while the two times lie less than 2^31 ms apart.
    return (SINT32)(a - b) > 0;
}

}  // namespace

CSpfmLight::CSpfmLight(CSoundInterfaceManager* pManager, const char* lpDevice, UINT nDelay)
    : CSoundInterface(pManager, lpDevice), m_device(lpDevice), m_nDelay(nDelay) {}

CSpfmLight::~CSpfmLight() {
    Stop();
    m_serial.Close();
}

UINT CSpfmLight::Record(UINT nSlot, UINT nAddr, UINT8 cData) {
    // Slot 1, address 128h and data 0Fh give 0102280Fh: bit 8 of the address becomes the bank
    // value 02h, and its low byte stays as the address.
    return ((nSlot & 15) << 24) | (((nAddr & 0x100) ? 0x02 : 0x00) << 16) | ((nAddr & 0xff) << 8) | cData;
}

bool CSpfmLight::OpenSerial() {
    return m_serial.Open(m_device.c_str(), BAUD, "8N1") != 0;
}

// Repeats one serial transfer step for the rest until n bytes moved or the
// deadline passed; -1 as soon as a step fails.
template <typename STEP>
int CSpfmLight::Repeat(STEP step, int n, UINT nDeadline) {
    int done = 0;
    while (done < n) {
        const ssize_t r = step(done);
        if (r < 0) {
            return -1;
        }
        done += (int)r;
        // The deadline is tested after a step, so at least one transfer is tried even when the
        // time is already up. The caller then gets the partial count.
        if (done >= n || after(gettick(), nDeadline)) {
            break;
        }
        if (r == 0) {
            Delay();
        }
    }
    return done;
}

int CSpfmLight::Read(UINT8* pData, int n, UINT nDeadline) {
    return Repeat([&](int done) { return m_serial.Read(pData + done, n - done); }, n, nDeadline);
}

int CSpfmLight::Write(const UINT8* pData, int n, UINT nDeadline) {
    return Repeat([&](int done) { return m_serial.Write(pData + done, n - done); }, n, nDeadline);
}

bool CSpfmLight::Initialize() {
    if (!OpenSerial()) {
        return false;
    }
    bool found;
    {
        CGuardLock l(m_ttyGuard);
        const UINT deadline = gettick() + WAITMS;
        static const UINT8 identify = 0xff;
        UINT8 answer[2] = {};
        found = Write(&identify, 1, deadline) == 1 && Read(answer, 2, deadline) == 2 && answer[0] == 'L' &&
                answer[1] == 'T';
    }
    if (found) {
        reset();
    }
    // The port was open only for the probe; AddRef() opens it again for use. Clearing the flag
    // makes the next reset() send its command instead of returning the old result.
    m_serial.Close();
    m_bReseted = false;
    return found;
}

void CSpfmLight::Deinitialize() {
    m_serial.Close();
}

bool CSpfmLight::setData(const UINT8* pData, UINT dSendDataLen) {
    // Goes past the queue, so these bytes can leave before records still waiting there.
    CGuardLock l(m_ttyGuard);
    m_bReseted = false;
    return m_serial.Write(pData, (ssize_t)dSendDataLen) == (ssize_t)dSendDataLen;
}

UINT CSpfmLight::getData(UINT8* pData, UINT dGetDataLen) {
    CGuardLock l(m_ttyGuard);
    const ssize_t r = m_serial.Read(pData, (ssize_t)dGetDataLen);
    return (r > 0) ? (UINT)r : 0;
}

bool CSpfmLight::setDelay(UINT dDelay) {
    if (dDelay > CSoundInterfaceManager::MAXDELAY) {
        return false;
    }
    m_nDelay = dDelay;
    return true;
}

bool CSpfmLight::reset() {
    // With nothing written since the last good reset, or with the port closed, the stored state is
    // returned without any traffic.
    if (m_bReseted || !m_serial.IsOpen()) {
        return m_bReseted;
    }
    {
        CGuardLock l(m_queGuard);
        m_nQueIndex = 0;
        m_nQueCount = 0;
    }
    CGuardLock l(m_ttyGuard);
    const UINT deadline = gettick() + WAITMS;
    static const UINT8 cmd = 0xfe;
    if (Write(&cmd, 1, deadline) == 1) {
        UINT8 answer[2] = {};
        m_bReseted = Read(answer, 2, deadline) == 2 && answer[0] == 'O' && answer[1] == 'K';
    }
    return m_bReseted;
}

size_t CSpfmLight::AddRef() {
    const size_t n = CSoundInterface::AddRef();
    // Only the first reference opens the port and starts the sender. If opening fails the count
    // still rises, and AddEvent() then drops its data.
    if (n == 1 && OpenSerial()) {
        Start();
    }
    return n;
}

size_t CSpfmLight::Release() {
    const size_t n = CSoundInterface::Release();
    if (n == 0) {
        Stop();
        m_serial.Close();
    }
    return n;
}

void CSpfmLight::Add(const SERCHIP_SOUND_CHIP_INFO& info) {
    // The first chip on a bus ID stays; a second one is ignored and not counted.
    if (m_chips.count(info.dBusID) == 0) {
        m_chips[info.dBusID] = new Chip(this, info);
        m_info.iSoundChipCount++;
    }
}

bool CSpfmLight::AddEvent(UINT nData) {
    // Taken before the wait for room, so time spent on a full queue counts towards the configured
    // delay.
    const UINT t = gettick();
    if (!IsRunning()) {
        return true;   // no sender: waiting for room would never end
    }
    m_queGuard.Enter();
    m_bReseted = false;
    while (m_nQueCount >= QUEUESIZE) {
        m_queGuard.Leave();
        Delay();
        m_queGuard.Enter();
    }
    // Index 1020 with 10 entries puts the new one at 1030 % 1024 = 6.
    m_que[(m_nQueIndex + m_nQueCount) % QUEUESIZE] = QueData{t + m_nDelay, nData};
    m_nQueCount++;
    m_queGuard.Leave();
    return true;
}

bool CSpfmLight::Task() {
    const UINT now = gettick();
    UINT8 buf[64];
    int n = 0;
    {
        CGuardLock l(m_queGuard);
        while (m_nQueCount > 0) {
            const QueData& q = m_que[m_nQueIndex];
            // Only the front is tested, so a record not yet due holds back those behind it and the
            // order of writes is kept. A time equal to now is due.
            if (after(q.nTimestamp, now) || n + 4 > (int)sizeof(buf)) {
                break;
            }
            buf[n++] = (UINT8)(q.nData >> 24);
            buf[n++] = (UINT8)(q.nData >> 16);
            buf[n++] = (UINT8)(q.nData >> 8);
            buf[n++] = (UINT8)q.nData;
            m_nQueIndex = (m_nQueIndex + 1) % QUEUESIZE;
            m_nQueCount--;
        }
    }
    if (n > 0) {
        CGuardLock l(m_ttyGuard);
        Write(buf, n, now + WAITMS);
    } else {
        Delay();
    }
    return true;
}

bool CSpfmLight::Chip::setRegister(UINT dAddr, UINT dData) {
    return static_cast<CSpfmLight*>(m_pInterface)->AddEvent(Record(m_info.dBusID, dAddr, (UINT8)dData));
}

bool CSpfmLight::Chip::init() {
    // Resets the whole box, not one chip. After a good reset, further init() calls before any
    // write find the flag set and send nothing.
    return m_pInterface->reset();
}

}  // namespace serchip
