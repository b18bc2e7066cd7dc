// A USB bus without hardware: one G.I.M.I.C or C86BOX that records every
// packet the host sends and answers like the device.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "x/misc/usbdev.h"

using Packet = std::vector<uint8_t>;

struct FAKEBOX {
    unsigned vid = 0x16c0;
    unsigned pid = 0;
    std::string product;
    // G.I.M.I.C: the module name answered to FD 91 00
    std::string module;
    // C86BOX: the two 24-byte slot records (empty: the request fails)
    std::vector<uint8_t> slot[2];

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Packet> out;          // bulk OUT packets, in order
    std::vector<Packet> control;      // host-to-device control requests: type, request, index
    int failnext = 0;                 // bulk OUT transfers to fail
    bool held = false;                // bulk OUT waits while set
    bool opened = false;

    // Waits until `n` packets went out (or a second passed); a copy of them.
    std::vector<Packet> waitout(size_t n)
    {
        std::unique_lock<std::mutex> l(lock);
        changed.wait_for(l, std::chrono::seconds(1), [&] { return out.size() >= n; });
        return out;
    }
    void hold(bool on)
    {
        std::lock_guard<std::mutex> l(lock);
        held = on;
        changed.notify_all();
    }
    void clear()
    {
        std::lock_guard<std::mutex> l(lock);
        out.clear();
        control.clear();
    }
};

// A C86BOX slot record: board type and chip kinds.
inline std::vector<uint8_t> slotrecord(uint32_t type, uint32_t nchips, std::vector<uint32_t> kinds)
{
    std::vector<uint8_t> r(24, 0);
    std::memcpy(&r[0], &type, 4);
    std::memcpy(&r[4], &nchips, 4);
    for (size_t i = 0; i < kinds.size() && i < 4; i++) {
        std::memcpy(&r[8 + i * 4], &kinds[i], 4);
    }
    return r;
}

class FakeTransport : public IUsbTransport {
public:
    FakeTransport(std::vector<FAKEBOX *> boxes) : m_boxes(std::move(boxes)) {}

    bool Open(unsigned vid, unsigned pid, unsigned index, std::string *name) override
    {
        for (FAKEBOX *b : m_boxes) {
            if (b->vid == vid && b->pid == pid && index == 0) {
                m_box = b;
                *name = b->product;
                std::lock_guard<std::mutex> l(b->lock);
                b->opened = true;
                return true;
            }
        }
        return false;
    }
    void Close() override
    {
        if (m_box != nullptr) {
            std::lock_guard<std::mutex> l(m_box->lock);
            m_box->opened = false;
        }
        m_box = nullptr;
    }
    int Control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t *data, uint16_t length) override
    {
        (void)value;
        std::lock_guard<std::mutex> l(m_box->lock);
        if (type == 0xc0 && request == 0x81 && index < 2) {
            const std::vector<uint8_t> &s = m_box->slot[index];
            if (s.empty()) {
                return -1;
            }
            const size_t n = std::min<size_t>(s.size(), length);
            std::memcpy(data, s.data(), n);
            return (int)n;
        }
        m_box->control.push_back(Packet{type, request, (uint8_t)index});
        return length;
    }
    int BulkOut(const uint8_t *data, int length) override
    {
        std::unique_lock<std::mutex> l(m_box->lock);
        m_box->changed.wait(l, [&] { return !m_box->held; });
        if (m_box->failnext > 0) {
            m_box->failnext--;
            return -1;
        }
        m_last.assign(data, data + length);
        m_box->out.push_back(m_last);
        m_box->changed.notify_all();
        return length;
    }
    int BulkIn(uint8_t *data, int length) override
    {
        std::lock_guard<std::mutex> l(m_box->lock);
        std::memset(data, 0, (size_t)length);
        if (m_last.size() >= 3 && m_last[0] == 0xfd && m_last[1] == 0x91) {
            std::memcpy(data, m_box->module.data(), std::min<size_t>(m_box->module.size(), 16));
            data[16] = 3;
            std::memcpy(data + 17, "SN0001", 6);
        } else if (m_last.size() >= 2 && m_last[0] == 0xfd && m_last[1] == 0x85) {
            const uint32_t clock = 7987200;
            std::memcpy(data, &clock, 4);
        }
        return length;
    }

private:
    std::vector<FAKEBOX *> m_boxes;
    FAKEBOX *m_box = nullptr;
    Packet m_last;
};

class FakeBus : public IUsbTransportFactory {
public:
    explicit FakeBus(std::vector<FAKEBOX *> boxes) : m_boxes(std::move(boxes)) { CUsbDev::SetTransportFactory(this); }
    ~FakeBus() override { CUsbDev::SetTransportFactory(nullptr); }
    std::unique_ptr<IUsbTransport> Make() override { return std::make_unique<FakeTransport>(m_boxes); }

private:
    std::vector<FAKEBOX *> m_boxes;
};

// A packet as the wire carries it: the bytes, then FFh to 64.
inline Packet wire(std::vector<uint8_t> bytes)
{
    bytes.resize(64, 0xff);
    return bytes;
}
