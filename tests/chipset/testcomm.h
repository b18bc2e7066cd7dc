// A communication port for the RS-232C tests: records what the chip sends
// and the messages it gets, and offers queued bytes to its reads. A write
// fails while `stall` is set (the byte is kept for the retry).
#pragma once

#include <deque>
#include <vector>

#include "x/commng.h"

struct TESTCOMM {
    _COMMNG com;
    std::vector<UINT8> sent;
    std::deque<UINT8> incoming;
    std::vector<UINT> msgs;
    UINT32 speed = 0;           // last COMMSG_CHANGESPEED
    bool stall = false;
    bool lastok = true;
    UINT8 pending = 0;          // the byte a stalled write keeps
    UINT8 stat = 0xf0;          // getstat: modem lines, set while inactive
    UINT begins = 0;
    UINT ends = 0;

    TESTCOMM()
    {
        com = {COMCONNECT_SERIAL, read, write, writeretry, begin, end, lastwritesuccess, getstat, msg, release,
               0, 0, 0};
        current() = this;
    }
    ~TESTCOMM() { current() = nullptr; }
    TESTCOMM(const TESTCOMM &) = delete;
    TESTCOMM &operator=(const TESTCOMM &) = delete;

    // One port at a time: the methods find their object here.
    static TESTCOMM *&current()
    {
        static TESTCOMM *p = nullptr;
        return p;
    }
    static TESTCOMM *self(COMMNG c)
    {
        (void)c;
        return current();
    }

    static UINT read(COMMNG c, UINT8 *data)
    {
        TESTCOMM *t = self(c);
        if (t->incoming.empty()) {
            return 0;
        }
        *data = t->incoming.front();
        t->incoming.pop_front();
        return 1;
    }
    static UINT write(COMMNG c, UINT8 data)
    {
        TESTCOMM *t = self(c);
        if (t->stall) {
            t->pending = data;
            t->lastok = false;
            return 0;
        }
        t->sent.push_back(data);
        t->lastok = true;
        return 1;
    }
    static UINT writeretry(COMMNG c)
    {
        TESTCOMM *t = self(c);
        if (!t->lastok && !t->stall) {
            t->sent.push_back(t->pending);
            t->lastok = true;
        }
        return t->lastok ? 1 : 0;
    }
    static void begin(COMMNG c) { self(c)->begins++; }
    static void end(COMMNG c) { self(c)->ends++; }
    static UINT lastwritesuccess(COMMNG c) { return self(c)->lastok ? 1 : 0; }
    static UINT8 getstat(COMMNG c) { return self(c)->stat; }
    static intptr_t msg(COMMNG c, UINT m, intptr_t param)
    {
        TESTCOMM *t = self(c);
        t->msgs.push_back(m);
        if (m == COMMSG_CHANGESPEED) {
            t->speed = *reinterpret_cast<const UINT32 *>(param);
        }
        return 0;
    }
    static void release(COMMNG c) { (void)c; }
};
