// S98 register log writer.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "nevent.h"
#include "pccore.h"
#include "sound/fmboard.h"
#include "sound/s98.h"
#include "x/fileaccess.h"

namespace {

// Writes a timed log of sound register writes through a 32 KB buffer. S98_open writes the header
// straight to the file, queues a dump of current registers and starts a timer that counts ticks.
// Each S98_put first writes the ticks gathered since the last record, then its own three bytes, so
// timing is carried by the order of the stream. S98_close writes the last ticks and an end byte
// before closing; a null handle means no log is open.
constexpr UINT S98LOG_BUFSIZE = 32 * 1024;
// The device table ends at 68 + 3 x 16 = 116, and the bytes from there to 180 stay zero.
constexpr UINT S98_HEADERSIZE = 180;

struct S98LOG {
    FILEH fh;
    UINT32 intcount;   // ticks not yet written
    SINT32 clock;      // processor clocks per tick
    UINT p;
    UINT8 buf[S98LOG_BUFSIZE];
};

S98LOG s98log;

struct DEVICE {
    UINT32 type;
    UINT32 clock;
    UINT32 pan;
};

struct BOARD {
    UINT32 id;
    UINT count;
    DEVICE dev[3];
};

constexpr BOARD boards[] = {
    {SOUNDID_PC_9801_26K, 1, {{2, 3993600, 0}}},
    {SOUNDID_LITTLEORCHESTRAL, 1, {{2, 3993600, 0}}},
    {SOUNDID_PC_9801_86_26K, 2, {{4, 7987200, 0}, {2, 3993600, 0}}},
    {SOUNDID_SPARKBOARD, 2, {{4, 7987200, 0}, {3, 7987200, 0}}},
    {SOUNDID_SB16, 1, {{9, 14400000, 0}}},
    {SOUNDID_SOUNDORCHESTRA, 2, {{2, 3993600, 0x40}, {8, 3993600, 2}}},
    {SOUNDID_SOUNDORCHESTRAV, 2, {{2, 3993600, 0x40}, {10, 3993600, 2}}},
    {SOUNDID_AMD98, 3, {{15, 2000000, 0x21}, {15, 2000000, 0x21}, {15, 2000000, 0x21}}},
};

void flush() {
    if (s98log.p) {
        file_write(s98log.fh, s98log.buf, s98log.p);
        s98log.p = 0;
    }
}

void out(UINT8 v) {
    // There is room for one byte on entry, because a full buffer is flushed at once below.
    s98log.buf[s98log.p++] = v;
    if (s98log.p >= S98LOG_BUFSIZE) {
        flush();
    }
}

void put3(UINT8 a, UINT8 b, UINT8 c) {
    out(a);
    out(b);
    out(c);
}

// One tick is FFh, two FFh FFh, more FEh and (ticks - 2) in 7-bit groups.
void writeticks() {
    UINT32 n = s98log.intcount;
    s98log.intcount = 0;
    if (n == 0) {
        return;
    }
    if (n <= 2) {
        while (n--) {
            out(0xff);
        }
        return;
    }
    out(0xfe);
    n -= 2;
    while (n >= 0x80) {
        // Low group first, bit 7 meaning more follow: 300 ticks leave 298, written as AAh 02h.
        out((UINT8)(n | 0x80));
        n >>= 7;
    }
    out((UINT8)n);
}

void s98timer(NEVENTITEM item) {
    (void)item;
    // The event re-arms itself only while a log is open.
    if (s98log.fh) {
        s98log.intcount++;
        nevent_set(NEVENT_S98TIMER, s98log.clock, s98timer, NEVENT_RELATIVE);
    }
}

inline void le32(UINT8* p, UINT32 v) {
    for (int i = 0; i < 4; i++) {
        p[i] = (UINT8)(v >> (i * 8));
    }
}

void header(UINT8* h) {
    std::memset(h, 0, S98_HEADERSIZE);
    const BOARD* board = nullptr;
    for (const auto& b : boards) {
        if (b.id == (UINT32)g_nSoundID) {
            board = &b;
        }
    }
    h[0] = 'S';
    h[1] = '9';
    h[2] = '8';
    // An unlisted board gets the digit 1 and an empty device table.
    h[3] = board ? '3' : '1';
    le32(h + 4, 1);
    le32(h + 8, 0);
    le32(h + 12, 0);
    le32(h + 16, 116);
    // Records start right after the header.
    le32(h + 20, S98_HEADERSIZE);
    le32(h + 24, 0);
    if (board) {
        le32(h + 64, board->count);
        for (UINT i = 0; i < board->count; i++) {
            UINT8* d = h + 68 + i * 16;
            le32(d, board->dev[i].type);
            le32(d + 4, board->dev[i].clock);
            le32(d + 8, board->dev[i].pan);
        }
    }
}

} // namespace

void S98_init() {
    s98log.fh = nullptr;
}

UINT S98_open(const char* filename) {
    S98_close();
    s98log.fh = file_create(filename);
    if (!s98log.fh) {
        return FAILURE;
    }
    s98log.p = 0;
    // Clocks per millisecond, capped to fit SINT32: 10 MHz gives 10000.
    s98log.clock = (SINT32)std::min<UINT64>(pccore_realclock64() / 1000, INT32_MAX);

    UINT8 h[S98_HEADERSIZE];
    header(h);
    file_write(s98log.fh, h, sizeof(h));

    const UINT8* reg = g_opna[0].s.reg;
    for (UINT r = 0x30; r < 0xb8; r++) {
        // The chip has three channels per bank here, so every fourth address is unused.
        if ((r & 3) != 3) {
            put3(0, (UINT8)r, reg[r]);
            put3(1, (UINT8)r, reg[0x100 + r]);
        }
    }
    for (UINT r = 0x00; r < 0x0e; r++) {
        put3(0, (UINT8)r, reg[r]);
    }
    // the first record after opening waits 11 ticks
    s98log.intcount = 11;
    // the first tick counts from now; the slot's last due time may be stale
    nevent_set(NEVENT_S98TIMER, s98log.clock, s98timer, NEVENT_ABSOLUTE);
    return SUCCESS;
}

void S98_close() {
    // Lets S98_open and S98_trash call this with no log open.
    if (!s98log.fh) {
        return;
    }
    writeticks();
    out(0xfd);
    flush();
    nevent_reset(NEVENT_S98TIMER);
    file_close(s98log.fh);
    s98log.fh = nullptr;
}

void S98_trash() {
    // The file written so far is kept.
    S98_close();
}

void S98_put(UINT module, UINT addr, UINT8 data) {
    if (!s98log.fh) {
        return;
    }
    writeticks();
    put3((UINT8)module, (UINT8)addr, data);
}

BOOL S98_isopened() {
    return s98log.fh ? TRUE : FALSE;
}

void S98_sync() {}
