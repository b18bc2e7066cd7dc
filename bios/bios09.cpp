/*
 * Handles the interrupts of the keyboard, the serial receiver and the two floppy interfaces on
 * behalf of the guest. Each handler reads its device, stores the outcome in the BIOS work area in
 * low memory and leaves it there for the INT services to pick up. Key codes go through a ring of
 * 16 words, serial data through a buffer the guest supplies, and floppy results into slots per
 * unit with a flag bit. The keyboard work area must have been set up by bios0x09_init or
 * bios0x09_initwork before the first key arrives.
 */
#include "bios/bios09.h"

#include <cstring>

#include "bios/biosmem.h"
#include "cpucore.h"
#include "io/fdc.h"
#include "io/iocore.h"
#include "io/pic.h"

namespace {

// Work area of the keyboard BIOS.
constexpr UINT32 KB_BUF = 0x0502;       // 16 words
// First address after the ring. The table offset lives at the same address, so a tail that was not
// wrapped in time would overwrite it.
constexpr UINT32 KB_BUFEND = 0x0522;
constexpr UINT32 KB_SHIFTTBL = 0x0522;  // offset from FD800h of the character table
constexpr UINT32 KB_HEAD = 0x0524;
constexpr UINT32 KB_TAIL = 0x0526;
constexpr UINT32 KB_COUNT = 0x0528;
constexpr UINT32 KB_KEYSTAT = 0x052A;
constexpr UINT32 KB_SHIFT = 0x053A;
constexpr UINT32 MSW6 = 0xA3FF6;

void storekey(UINT16 word)
{
    // A full ring drops the new key. The count decides this, because head and tail are equal both
    // when the ring is full and when it is empty.
    if (mem[KB_COUNT] >= 16) {
        return;
    }
    UINT16 tail = bios_rd16(KB_TAIL);
    bios_wr16(tail, word);
    tail += 2;
    if (tail >= KB_BUFEND) {
        tail = KB_BUF;
    }
    bios_wr16(KB_TAIL, tail);
    mem[KB_COUNT]++;
}

// Result bytes of the floppy controller after an interrupt. port: the
// status port (data at port + 2); the first byte R decides where they go.
template <typename STORE>
void fdcresults(UINT port, STORE store)
{
    // Reads results until the controller has none left. If it is ready for a command and has no
    // result waiting, it is asked for its interrupt status first; an answer of 80h means that no
    // interrupt is pending and ends the loop. Each byte reaches store with the first byte of its
    // group and its position, starting at 0.
    UINT8 status = iocore_inp8(port);
    for (;;) {
        if ((status & 0xC0) == 0x80) {
            iocore_out8(port + 2, 0x08);  // SENSE INTERRUPT STATUS
            status = iocore_inp8(port);
        }
        if ((status & 0xD0) != 0xD0) {
            break;
        }
        const UINT8 r = iocore_inp8(port + 2);
        if (r == 0x80) {
            break;
        }
        UINT n = 0;
        store(r, n++, r);
        for (;;) {
            status = iocore_inp8(port);
            if ((status & 0xD0) != 0xD0) {
                break;
            }
            store(r, n++, iocore_inp8(port + 2));
        }
    }
}

}  // namespace

void bios0x09_init(void)
{
    iocore_out8(0x43, 0x3A);
    iocore_out8(0x43, 0x32);
    iocore_out8(0x43, 0x16);
    bios0x09_initwork();
}

void bios0x09_initwork(void)
{
    std::memset(mem + KB_BUF, 0, 0x20);
    // Clears the count, key states and shift state, and stops before 053Bh, which belongs to the
    // text screen.
    std::memset(mem + KB_COUNT, 0, 0x053B - KB_COUNT);
    bios_wr16(KB_SHIFTTBL, 0x0E00);
    static const UINT8 tablebase[4] = {0x00, 0x0E, 0x80, 0xFD};  // FD80:0E00
    std::memcpy(mem + 0x05C6, tablebase, sizeof(tablebase));
    bios_wr16(KB_HEAD, KB_BUF);
    bios_wr16(KB_TAIL, KB_BUF);
}

void updateshiftkey(void)
{
    const UINT8 shift = mem[KB_SHIFT];
    // bits 5-7 hold SHIFT, CAPS and KANA; they are replaced, not added to
    mem[MSW6] = (UINT8)((mem[MSW6] & 0x1F) | (shift << 5));
    UINT16 table;
    if (shift & 0x10) {
        table = 0x10A0;  // CTRL
    } else if (shift & 0x08) {
        table = 0x1040;  // GRPH
    } else {
        const UINT s = shift & 7;
        // kana takes precedence over CAPS
        table = (UINT16)((s < 6) ? s * 96 + 0x0E00 : s * 96 + 0x0D40);
    }
    bios_wr16(KB_SHIFTTBL, table);
}

void bios0x09(void)
{
    const UINT8 key = CPU_AL;
    const UINT8 bit = (UINT8)(1 << (key & 7));
    // One bit per key: key 35h is bit 5 of the byte at 0530h.
    const UINT32 state = KB_KEYSTAT + ((key >> 3) & 0x0F);

    if (key & 0x80) {
        mem[state] &= ~bit;
        // The two SHIFT keys, 70h and 7Dh, share bit 0. They need a case of their own, since the
        // low bits of 7Dh would select bit 5.
        if (key == 0xF0 || key == 0xFD) {
            mem[KB_SHIFT] &= ~0x01;
            updateshiftkey();
        } else if (key >= 0xF1 && key <= 0xF4) {
            mem[KB_SHIFT] &= ~(1 << (key & 7));
            updateshiftkey();
        }
        return;
    }
    mem[state] |= bit;

    const UINT16 table = bios_rd16(KB_SHIFTTBL);
    // the table is read where the pointer says, kept inside the stub segment
    auto chr = [table](UINT code) { return mem[0xFD800 + ((table + code) & 0xFFFF)]; };

    if (key <= 0x51) {
        const UINT8 e = chr(key);
        // FFh marks a key without a character in the current shift state; its key bit stays set
        // but nothing is stored.
        if (e == 0xFF) {
            return;
        }
        if (key == 0x35 || key == 0x3E || key == 0x51) {
            storekey((UINT16)(e << 8));
        } else {
            // The key code goes in the high byte and the character in the low one: key 10h with
            // character 71h is stored as 1071h. The three keys above store the table byte in the
            // high half and 0 in the low one.
            storekey((UINT16)((key << 8) | e));
        }
    } else if (key == 0x5E) {
        storekey(0xAE00);
    } else if (key >= 0x62 && key <= 0x6F) {
        const UINT8 e = chr(key - 0x0C);
        if (e != 0xFF) {
            storekey((UINT16)(e << 8));
        }
    } else if (key == 0x70 || key == 0x7D) {
        mem[KB_SHIFT] |= 0x01;
        updateshiftkey();
    } else if (key >= 0x71 && key <= 0x74) {
        mem[KB_SHIFT] |= (UINT8)(1 << (key & 7));
        updateshiftkey();
    }
}

void bios0x0c(void)
{
    // The far pointer at 0:0556h leads to the receive block of the guest, and the offsets below
    // are relative to it.
    const UINT16 off = bios_rd16(0x0556);
    const UINT16 seg = bios_rd16(0x0558);
    auto rd8 = [seg, off](UINT pos) { return memr_read8(seg, (UINT16)(off + pos)); };
    auto rd16 = [seg, off](UINT pos) { return memr_read16(seg, (UINT16)(off + pos)); };

    const UINT8 flag = rd8(2);
    UINT8 newflag = flag;
    // Read before the overrun test, so the receiver is emptied even when the byte has to be
    // dropped.
    UINT8 data = iocore_inp8(0x30);
    const UINT8 status = iocore_inp8(0x32);
    const UINT8 lines = iocore_inp8(0x33);

    if (flag & 0x40) {
        memr_write8(seg, (UINT16)(off + 3), (UINT8)(rd8(3) | 0x20));  // overrun
    } else {
        // Shift codes for 7-bit lines: 0Eh and 0Fh switch the state bit and are not stored.
        // Characters from 20h up then take bit 7 from the state, so 41h is stored as C1h after
        // 0Eh.
        if (mem[0x055B] & 0x80) {
            if (data <= 0x1F) {
                if (data == 0x0E || data == 0x0F) {
                    if (data == 0x0E) {
                        mem[0x055B] |= 0x10;
                    } else {
                        mem[0x055B] &= ~0x10;
                    }
                    iocore_out8(0x00, 0x20);
                    return;
                }
            } else {
                data = (mem[0x055B] & 0x10) ? (UINT8)((data & 0x7F) + 0x80) : (UINT8)(data & 0x7F);
            }
        }
        if ((mem[0x05C1] & 0x01) && (data & 0x7F) == 0x7F && (mem[0xA3FEA] & 0x80)) {
            data = 0x00;
        }
        const UINT16 head = rd16(10);
        const UINT16 tailp = rd16(12);
        UINT16 putp = rd16(16);
        memr_write16(seg, putp, (UINT16)((data << 8) + (status & 0xFC) + (lines & 0x03)));
        putp += 2;
        if (putp == tailp) {
            putp = head;
        }
        memr_write16(seg, (UINT16)(off + 16), putp);
        const UINT16 cnt = (UINT16)(rd16(14) + 1);
        memr_write16(seg, (UINT16)(off + 14), cnt);
        // The write position has caught up with the read position, so the buffer is full and the
        // next byte counts as an overrun. Bit 40h is known to be clear in this branch, so adding
        // it sets it.
        if (putp == rd16(18)) {
            newflag = (UINT8)(flag + 0x40);
        }
        // XOFF goes out once: bit 08h records it and keeps the condition false from then on.
        if ((flag & 0x18) == 0x10 && cnt >= rd16(8)) {
            iocore_out8(0x30, 0x13);  // XOFF
            newflag |= 0x08;
        }
    }
    memr_write8(seg, off, (UINT8)(rd8(0) | 0x80));
    memr_write8(seg, (UINT16)(off + 2), newflag);
    iocore_out8(0x00, 0x20);
}

void bios0x12(void)
{
    iocore_out8(0x08, 0x20);
    // The master is acknowledged when the slave has no other interrupt in service; otherwise its
    // cascade line would be freed too early.
    if (pic.pi[1].isr == 0) {
        iocore_out8(0x00, 0x20);
    }
    if (fdc.chgreg & 0x01) {
        return;
    }
    fdcresults(0xC8, [](UINT8 r, UINT n, UINT8 value) {
        // Seek and error results go to a two-byte slot per unit, the others to the common area at
        // 05D0h. The flag bit in 055Fh is 10h shifted by the unit, so unit 1 sets 20h.
        const UINT32 base = (r & 0xA0) ? 0x05D8 + 2 * (r & 3) : 0x05D0;
        if (n < 8) {
            mem[base + n] = value;
        }
        mem[0x055F] |= (UINT8)(0x10 << (r & 3));
    });
    if (mem[0x05D7]) {
        mem[0x05D7]--;
    }
}

void bios0x13(void)
{
    iocore_out8(0x08, 0x20);
    if (pic.pi[1].isr == 0) {
        iocore_out8(0x00, 0x20);
    }
    fdcresults(0x90, [](UINT8 r, UINT n, UINT8 value) {
        if (n < 8) {
            // Eight bytes per unit, so unit 2 starts at 0574h. Bytes past the eighth are read from
            // the controller but not stored, which protects the next slot.
            mem[0x0564 + 8 * (r & 3) + n] = value;
        }
        mem[0x055E] |= (UINT8)(1 << (r & 3));
    });
    if ((mem[0x0480] & 0x10) && mem[0x0485]) {
        // Counts down while bit 4 of 0480h is set. The step to zero sets the low four bits of
        // 05A4h, and a counter at zero stays there.
        if (--mem[0x0485] == 0) {
            mem[0x05A4] |= 0x0F;
        }
    }
}
