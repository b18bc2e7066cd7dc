/*
 * Serves the RS-232C calls by AH. Set-up programs the baud timer, builds a control block with the
 * receive ring right behind it in guest memory, and stores the block's far pointer at 0x0556 and
 * 0x0558. The later calls reach the block through that pointer, so they need set-up first. They
 * take entries from the ring, talk to the serial ports and report errors noted in the block's flag
 * byte.
 */
#include "bios/bios19.h"

#include "bios/biosmem.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "io/sysport.h"

namespace {

// Divisors of timer counter 2: 2.4576 MHz base clock first, then 1.9968 MHz.
constexpr UINT16 rs_speed[20] = {
    0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020, 0x0010, 0x0008, 0x0004,
    0x0002, 0x0001, 0x0680, 0x0340, 0x01A0, 0x00D0, 0x0068, 0x0034, 0x001A, 0x000D};

// Offsets in the receive control block.
enum : UINT {
    RS_INT = 0,
    RS_BFLG = 1,
    RS_FLAG = 2,
    RS_CMD = 3,
    RS_STIME = 4,
    RS_RTIME = 5,
    RS_XOFF = 6,
    RS_XON = 8,
    RS_HEADP = 10,
    RS_TAILP = 12,
    RS_CNT = 14,
    RS_PUTP = 16,
    RS_GETP = 18,
    RS_SIZE = 20
};

enum : UINT8 {
    FLAG_INIT = 0x80,
    FLAG_ERROR = 0x20,
    FLAG_XOFFSENT = 0x08
};

// Keeps both gates in step: the enable bit in sysport.c and the IRQ 4 bit in imr, which blocks the
// request while it is set.
void recvirq(BOOL on)
{
    if (on) {
        sysport.c |= 0x01;
        pic.pi[0].imr &= ~0x10;
    } else {
        sysport.c &= ~0x01;
        pic.pi[0].imr |= 0x10;
    }
}

void init(void)
{
    // AL of 8 or more falls back to entry 4. The same rate lies 12 entries on for the other clock:
    // AL 4 gives 0x0080 or 0x0068, both 19200 Hz.
    UINT i = (CPU_AL >= 8) ? 4 : CPU_AL;
    if (mem[0x0501] & 0x80) {
        i += 12;
    }
    // This control word makes counter 2 take its low byte first, so the next two writes must keep
    // their order.
    iocore_out8(0x77, 0xB6);
    iocore_out8(0x75, (UINT8)rs_speed[i]);
    iocore_out8(0x75, (UINT8)(rs_speed[i] >> 8));

    const UINT16 size = CPU_DX;
    const UINT16 di = CPU_DI;
    const UINT16 head = (UINT16)(di + RS_SIZE);
    // Fields not set below, RS_CNT among them, start at zero, so the ring begins empty.
    UINT8 blk[RS_SIZE] = {};
    blk[RS_FLAG] = (UINT8)((CPU_AH << 4) + ((CPU_CL & 0x40) ? 0 : FLAG_INIT));
    blk[RS_CMD] = CPU_CL;
    blk[RS_STIME] = CPU_BH ? CPU_BH : 0x04;
    blk[RS_RTIME] = CPU_BL ? CPU_BL : 0x40;
    auto put16 = [&blk](UINT pos, UINT16 v) {
        blk[pos] = (UINT8)v;
        blk[pos + 1] = (UINT8)(v >> 8);
    };
    // Compared with a count of two-byte entries: DX 256 holds 128 entries and gives thresholds of
    // 32 and 96.
    put16(RS_XOFF, (UINT16)(size / 8));
    put16(RS_XON, (UINT16)(size / 8 + size / 4));
    put16(RS_HEADP, head);
    put16(RS_TAILP, (UINT16)(head + size));
    put16(RS_PUTP, head);
    put16(RS_GETP, head);
    memr_writes(CPU_ES, di, blk, sizeof(blk));
    bios_wr16(0x0556, di);
    bios_wr16(0x0558, CPU_ES);

    sysport.c &= ~0x07;
    if (!(CPU_CL & 0x40) && (CPU_CL & 0x04)) {
        recvirq(TRUE);
    }
    CPU_AH = 0x00;
}

}  // namespace

void bios0x19(void)
{
    if (CPU_AH <= 0x01) {
        init();
        return;
    }
    if (CPU_AH >= 0x07) {
        CPU_AH = 0x00;
        return;
    }

    const UINT16 off = bios_rd16(0x0556);
    const UINT16 seg = bios_rd16(0x0558);
    // block offsets wrap inside the guest's segment like its own accesses
    auto rd16 = [seg, off](UINT pos) { return memr_read16(seg, (UINT16)(off + pos)); };
    auto wr16 = [seg, off](UINT pos, UINT16 v) { memr_write16(seg, (UINT16)(off + pos), v); };
    // A 0:0 pointer counts as flag 0, so it ends in AH 1 just like a port that was reset.
    UINT8 flag = (off || seg) ? memr_read8(seg, (UINT16)(off + RS_FLAG)) : 0;
    if (!(flag & FLAG_INIT)) {
        CPU_AH = 0x01;
        return;
    }

    switch (CPU_AH) {
    case 0x02:
        CPU_CX = rd16(RS_CNT);
        break;
    case 0x03:
        iocore_out8(0x30, CPU_AL);
        break;
    case 0x04: {
        UINT16 cnt = rd16(RS_CNT);
        if (cnt) {
            UINT16 getp = rd16(RS_GETP);
            CPU_CX = memr_read16(seg, getp);
            getp += 2;
            // RS_TAILP is one past the last entry, so reaching it wraps to the head.
            if (getp == rd16(RS_TAILP)) {
                getp = rd16(RS_HEADP);
            }
            wr16(RS_GETP, getp);
            cnt--;
            wr16(RS_CNT, cnt);
            // XON goes out only if an XOFF is outstanding; clearing the bit stops repeats.
            if ((flag & FLAG_XOFFSENT) && cnt < rd16(RS_XOFF)) {
                iocore_out8(0x30, 0x11);
                flag &= ~FLAG_XOFFSENT;
            }
        }
        memr_write8(seg, (UINT16)(off + RS_FLAG), (UINT8)(flag & ~FLAG_ERROR));
        CPU_AH = 0x00;
        return;
    }
    case 0x05:
        iocore_out8(0x32, CPU_AL);
        // A reset command drops FLAG_INIT, so calls 02h to 06h fail until set-up runs again.
        if (CPU_AL & 0x40) {
            flag &= ~FLAG_INIT;
            recvirq(FALSE);
        } else {
            recvirq((CPU_AL & 0x04) ? TRUE : FALSE);
        }
        memr_write8(seg, (UINT16)(off + RS_CMD), CPU_AL);
        memr_write8(seg, (UINT16)(off + RS_FLAG), flag);
        break;
    case 0x06:
        CPU_CH = iocore_inp8(0x32);
        CPU_CL = iocore_inp8(0x33);
        break;
    default:
        break;
    }
    CPU_AH = 0x00;
    // An error is reported once: AH 2 goes out and the bit is cleared.
    if (flag & FLAG_ERROR) {
        memr_write8(seg, (UINT16)(off + RS_FLAG), (UINT8)(flag & ~FLAG_ERROR));
        CPU_AH = 0x02;
    }
}
