// The LGY-98's registers, ring, remote DMA, interrupt and configuration port.
#include <zlib.h>

#include <string>

#include "board.h"

using namespace lgytest;

namespace {

// Drives the board as a guest would, through port reads and writes, and hands it frames by calling
// lgy98_recieve_packet directly. Results are then read from the registers, from packet memory and
// from the interrupt controller. A test boots the machine first, since boot resets the
// configuration and powers the board on. Loops over cases end each pass with pccore_term, so that
// no ring, filter or interrupt state carries over into the next case.
TEST_F(Board, ResetPortAndIdentification)
{
    boot();
    // no TAP configured: said once, and the board is unplugged
    ASSERT_EQ(headless.msgboxes.size(), 1u);
    EXPECT_NE(headless.msgboxes[0].text.find("unplugged"), std::string::npos);
    EXPECT_FALSE(vq7net_attached());

    // Spoils the PROM image so that the comparison below shows the reset rebuilding it, not what
    // power-on left there. The reset is triggered by the read of offset 18h.
    std::memset(lgy98.mem, 0xaa, 0x20);
    std::memset(lgy98.mem + 6, 0, 8);
    EXPECT_EQ(inp(0x18), 0x00);
    EXPECT_EQ(inp(7), 0x80);
    UINT8 prom[32] = {};
    for (int i = 0; i < 6; i++) {
        // Each station address byte appears twice, at 2i and 2i + 1, so the six bytes fill the
        // first twelve. Zeros follow up to the last four bytes.
        prom[2 * i] = prom[2 * i + 1] = MAC[i];
    }
    prom[28] = prom[29] = prom[30] = prom[31] = 0x57;
    EXPECT_EQ(std::memcmp(lgy98.mem, prom, 32), 0);

    struct REG {
        UINT8 cmd;
        UINT off;
        UINT8 value;
    } regs[] = {
        {0x22, 0x0a, 0x29}, {0x22, 0x0b, 0x43}, {0xe2, 0x05, 0x40}, {0xe2, 0x06, 0x40},
        {0xe2, 0x07, 0x00}, {0x22, 0x0d, 0x00}, {0xa2, 0x03, 0x00},
    };
    for (const REG &r : regs) {
        // The top two bits of the command select the register page (22h page 0, A2h page 2, E2h
        // page 3), so the command must be written before the offset means anything.
        out(0, r.cmd);
        EXPECT_EQ(inp(r.off), r.value) << std::hex << (int)r.cmd << " " << r.off;
    }
    // page 2 reads back the ring bounds
    ring(0x46, 0x80, 0x46, 0x46);
    out(0, 0xa2);
    EXPECT_EQ(inp(1), 0x46);
    EXPECT_EQ(inp(2), 0x80);
    EXPECT_EQ(inp(0), 0xa2);
}

TEST_F(Board, ReceiveRing)
{
    // The header holds status, next page, and the length with its own 4 bytes, low byte first. For
    // 1514 bytes that is 1518 = 05EEh, or six pages: 7Eh, 7Fh, then 46h to 49h after the wrap, so
    // the next page is 4Ah. With the boundary at 46h only 7Eh and 7Fh are free, and the same frame
    // is dropped. A 1280-byte frame needs 1284 bytes, all six pages of its ring, which would bring
    // the current page back onto the boundary, so it is dropped too.
    struct CASE {
        const char *what;
        UINT8 pstart, pstop, bnry, curr;
        size_t size;
        bool stored;
        UINT8 header[4];
        UINT8 newcurr;
    } cases[] = {
        {"60 bytes", 0x46, 0x80, 0x46, 0x46, 60, true, {0x01, 0x47, 0x40, 0x00}, 0x47},
        {"30 bytes padded", 0x46, 0x80, 0x46, 0x46, 30, true, {0x01, 0x47, 0x40, 0x00}, 0x47},
        {"1514 bytes wrap", 0x46, 0x80, 0x60, 0x7e, 1514, true, {0x01, 0x4a, 0xee, 0x05}, 0x4a},
        {"512 bytes free", 0x46, 0x80, 0x46, 0x7e, 1514, false, {}, 0x7e},
        // rings the guest may leave behind must not reach outside the buffer
        {"stop past the buffer", 0x46, 0xc1, 0x46, 0x46, 60, false, {}, 0x46},
        {"start below packet memory", 0x10, 0x80, 0x10, 0x10, 60, false, {}, 0x10},
        {"start equals stop", 0x60, 0x60, 0x60, 0x60, 60, false, {}, 0x60},
        {"current page past stop", 0x46, 0x80, 0x46, 0x90, 60, false, {}, 0x90},
        {"frame as large as the ring", 0x46, 0x4c, 0x46, 0x46, 1280, false, {}, 0x46},
    };
    for (const CASE &c : cases) {
        boot();
        ring(c.pstart, c.pstop, c.bnry, c.curr);
        const std::vector<UINT8> f = frame(MAC, c.size);
        // Taken after the ring is programmed, so any difference later comes from the frame alone.
        std::vector<UINT8> before(lgy98.mem, lgy98.mem + LGY98_MEMSIZE);
        lgy98_recieve_packet(f.data(), (int)f.size());
        EXPECT_EQ(page1(7), c.newcurr) << c.what;
        if (!c.stored) {
            EXPECT_TRUE(std::equal(before.begin(), before.end(), lgy98.mem)) << c.what;
            EXPECT_EQ(inp(7) & 0x01, 0) << c.what;
            pccore_term();
            continue;
        }
        // Pages are 256 bytes, so the page number is the high byte of the address.
        const UINT at = (UINT)c.curr << 8;
        EXPECT_EQ(std::memcmp(lgy98.mem + at, c.header, 4), 0) << c.what;
        EXPECT_EQ(inp(7) & 0x01, 0x01) << c.what;
        // the bytes as the ring holds them, wrapped at stop
        std::vector<UINT8> got;
        UINT pos = at + 4;
        // Short frames are stored padded with zeros to 60 bytes; the expected data is extended in
        // the same way below.
        const size_t stored = std::max<size_t>(c.size, 60);
        for (size_t i = 0; i < stored; i++, pos++) {
            if (pos == (UINT)c.pstop << 8) {
                pos = (UINT)c.pstart << 8;
            }
            got.push_back(lgy98.mem[pos]);
        }
        std::vector<UINT8> want = f;
        want.resize(stored, 0);
        EXPECT_EQ(got, want) << c.what;
        pccore_term();
    }
    // the wrap of the 1514-byte frame: 508 bytes to 7FFFh, the rest from 4600h
    boot();
    ring(0x46, 0x80, 0x60, 0x7e);
    const std::vector<UINT8> f = frame(MAC, 1514);
    lgy98_recieve_packet(f.data(), 1514);
    EXPECT_EQ(lgy98.mem[0x7fff], f[507]);
    EXPECT_EQ(lgy98.mem[0x4600], f[508]);
    // After the header the first part runs from 7E04h to 7FFFh, which is 508 bytes. The other 1006
    // end at offset 1005 from the ring start.
    EXPECT_EQ(lgy98.mem[0x4600 + 1005], f[1513]);
}

// The register value of the multicast hash, from zlib's reflected CRC-32.
UINT32 hashregister(const UINT8 *dst)
{
    // zlib inverts its result at the end; the complement undoes that and gives back the bare
    // register.
    const UINT32 r = ~(UINT32)crc32(0, dst, 6);
    UINT32 n = 0;
    for (int i = 0; i < 32; i++) {
        // Mirrors the word, bit 0 going to bit 31, because zlib shifts in the opposite direction
        // from the register wanted here.
        n |= ((r >> i) & 1) << (31 - i);
    }
    return n;
}

TEST_F(Board, AddressFilter)
{
    const UINT8 bcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    const UINT8 mcast[6] = {0x01, 0x00, 0x5e, 0x00, 0x00, 0x01};
    const UINT8 other[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x56};
    // Only the multicast address needs a hash, since the cases that set a filter bit all use it.
    const UINT32 h = hashregister(mcast);
    struct CASE {
        const char *what;
        const UINT8 *dst;
        UINT8 rcr;
        bool hashbit;       // the frame's filter bit set in MAR0-7
        bool passes;
        UINT8 rsr;
    } cases[] = {
        {"station", MAC, 0x00, false, true, 0x01},
        {"other station", other, 0x00, false, false, 0},
        {"other station, promiscuous", other, 0x10, false, true, 0x01},
        {"broadcast refused", bcast, 0x00, false, false, 0},
        {"broadcast accepted", bcast, 0x04, false, true, 0x21},
        {"multicast, bit set", mcast, 0x08, true, true, 0x21},
        {"multicast, bit clear", mcast, 0x08, false, false, 0},
        {"multicast not accepted", mcast, 0x00, true, false, 0},
    };
    for (const CASE &c : cases) {
        boot();
        ring(0x46, 0x80, 0x46, 0x46, c.rcr);
        out(0, 0x62);
        for (UINT i = 0; i < 8; i++) {
            out(8 + i, 0x00);
        }
        if (c.hashbit) {
            // The top six bits of the hash choose the filter bit: three for the register, three
            // for the bit in it. If they were 101011, register 5 (offset 0Dh) would get 08h.
            out(8 + (h >> 29), (UINT8)(1 << ((h >> 26) & 7)));
        }
        out(0, 0x22);
        const std::vector<UINT8> f = frame(c.dst, 64);
        lgy98_recieve_packet(f.data(), 64);
        EXPECT_EQ(page1(7), c.passes ? 0x47 : 0x46) << c.what;
        if (c.passes) {
            // The same status must appear in the ring header and in the register at offset 0Ch.
            // Broadcast and multicast frames add 20h to the 01h of a good frame.
            EXPECT_EQ(lgy98.mem[0x4600], c.rsr) << c.what;
            EXPECT_EQ(inp(0x0c), c.rsr) << c.what;
        }
        pccore_term();
    }
    // the PAR registers play no part: the PROM's station address does
    boot();
    ring(0x46, 0x80, 0x46, 0x46);
    out(0, 0x62);
    for (UINT i = 0; i < 6; i++) {
        out(1 + i, other[i]);
    }
    // Shows that the write reached the register, so the refusal that follows is not due to a lost
    // write.
    EXPECT_EQ(inp(6), other[5]);
    out(0, 0x22);
    std::vector<UINT8> f = frame(other, 64);
    lgy98_recieve_packet(f.data(), 64);
    EXPECT_EQ(page1(7), 0x46);
    f = frame(MAC, 64);
    lgy98_recieve_packet(f.data(), 64);
    EXPECT_EQ(page1(7), 0x47);
}

TEST_F(Board, RemoteDma)
{
    boot();
    // word mode read of the PROM image
    out(0x0e, 0x01);
    // Address 0 and count 4 are set before command 0Ah starts the read. Two word reads use up the
    // count, and only the second raises 40h in the interrupt status. Both halves of a word are
    // equal because the PROM doubles its bytes.
    out(8, 0);
    out(9, 0);
    out(0x0a, 4);
    out(0x0b, 0);
    out(0, 0x0a);
    EXPECT_EQ(iocore_inp16(BASE + 0x200), MAC[0] | (MAC[0] << 8));
    EXPECT_EQ(inp(7) & 0x40, 0);
    EXPECT_EQ(iocore_inp16(BASE + 0x200), MAC[1] | (MAC[1] << 8));
    EXPECT_EQ(inp(7) & 0x40, 0x40);
    EXPECT_EQ(inp(0) & 0x20, 0x20);
    EXPECT_EQ(inp(8), 4);

    // byte mode with no count: nothing moves
    out(0x0e, 0x00);
    out(8, 0x00);
    out(9, 0x50);
    out(0, 0x12);
    out(0x0a, 0);
    out(0x0b, 0);
    // Writing ones clears the status bits left by the transfer above.
    out(7, 0xff);
    iocore_out8(BASE + 0x200, 0x77);
    EXPECT_EQ(lgy98.mem[0x5000], 0x00);
    EXPECT_EQ(inp(8), 0x00);
    EXPECT_EQ(inp(9), 0x50);

    // words written through the 16-bit path, outside memory ignored and FFh
    out(0x0e, 0x01);
    // The address needs no new write: the transfer without a count left it at 5000h. The high
    // count byte is still 0 as well.
    out(0x0a, 4);
    out(0, 0x12);
    iocore_out16(BASE + 0x200, 0x1234);
    iocore_out16(BASE + 0x200, 0x5678);
    // Words go in low byte first: 34h, 12h, 78h, 56h from 5000h to 5003h.
    EXPECT_EQ(lgy98.mem[0x5000], 0x34);
    EXPECT_EQ(lgy98.mem[0x5003], 0x56);
    out(8, 0x00);
    // 2000h lies between the PROM image and packet memory, so the write is dropped and the read
    // returns all ones.
    out(9, 0x20);
    out(0x0a, 2);
    out(0, 0x12);
    iocore_out16(BASE + 0x200, 0xbeef);
    EXPECT_EQ(lgy98.mem[0x2000], 0x00);
    out(8, 0x00);
    out(9, 0x20);
    out(0x0a, 2);
    out(0, 0x0a);
    EXPECT_EQ(iocore_inp16(BASE + 0x200), 0xffff);
    // the remote address wraps from stop to start
    ring(0x46, 0x80, 0x46, 0x46);
    out(0x0e, 0x00);
    lgy98.mem[0x4600] = 0x99;
    // 7FFFh is the last byte below stop. Reading it moves the address to 4600h instead of 8000h,
    // where the planted 99h is waiting.
    out(8, 0xff);
    out(9, 0x7f);
    out(0x0a, 2);
    out(0x0b, 0);
    out(0, 0x0a);
    iocore_inp8(BASE + 0x200);
    EXPECT_EQ(inp(9), 0x46);
    EXPECT_EQ(iocore_inp8(BASE + 0x200), 0x99);
}

TEST_F(Board, InterruptLine)
{
    struct CASE {
        UINT8 configured;
        UINT8 line;
    } cases[] = {{3, 3}, {5, 5}, {6, 6}, {12, 12}, {7, 5}, {0, 5}, {200, 5}};
    for (const CASE &c : cases) {
        boot(c.configured);
        EXPECT_EQ(lgy98cfg.irq, c.line) << (int)c.configured;
        ring(0x46, 0x80, 0x46, 0x46);
        // Unmasks the receive interrupt; without it the frame would set the status bit but request
        // nothing.
        out(0x0f, 0x01);
        const _PICITEM &p = pic.pi[c.line >> 3];
        const UINT8 bit = (UINT8)(1 << (c.line & 7));
        EXPECT_EQ(p.irr & bit, 0);
        const std::vector<UINT8> f = frame(MAC, 60);
        lgy98_recieve_packet(f.data(), 60);
        EXPECT_EQ(p.irr & bit, bit) << (int)c.configured;
        // Writing the status bit back acknowledges it, which must also withdraw the request from
        // the controller.
        out(7, 0x01);
        EXPECT_EQ(p.irr & bit, 0) << (int)c.configured;
        pccore_term();
    }
}

// Symbol pairs of the configuration port.
const UINT8 PAIR[4][2] = {{0x0c, 0x04}, {0x0c, 0x06}, {0x0e, 0x04}, {0x0e, 0x06}};
// Has to be sent ahead of the symbols of every request.
const UINT8 START[8] = {0x0a, 0x04, 0x0c, 0x06, 0x0e, 0x06, 0x0e, 0x04};

// In the sequences used here a symbol is twice the previous index bit plus the current one, and a
// final 1 follows the six bits. Index 6 (000110) therefore gives 0, 0, 0, 1, 3, 2 and then 1.
void sequence(std::initializer_list<int> symbols)
{
    for (UINT8 b : START) {
        out(0x30d, b);
    }
    for (int s : symbols) {
        out(0x30d, PAIR[s][0]);
        out(0x30d, PAIR[s][1]);
    }
}

// Each read of the port fetches the next answer, so the number of reads matters and a second call
// does not repeat the first.
std::string answer(int reads)
{
    std::string s;
    char t[4];
    for (int i = 0; i < reads; i++) {
        std::snprintf(t, sizeof(t), "%02X ", inp(0x30d));
        s += t;
    }
    return s;
}

// Builds the text answer() should return: 06 for a zero, 07 for the one at position `one`, and 0B
// for the eighteenth read, when the answer is used up. A position of -1 gives no ones at all.
std::string expect(int one, int reads = 18)
{
    std::string s;
    for (int i = 0; i < reads; i++) {
        s += (i == 17) ? "0B " : (i == one) ? "07 " : "06 ";
    }
    return s;
}

TEST_F(Board, ConfigurationPort)
{
    boot();
    EXPECT_EQ(inp(0x30d), 0x0b);
    // index 9 (001001): one 0, sixteen 1, then no answer
    sequence({0, 0, 1, 2, 0, 1, 3});
    std::string nine = "06 ";
    for (int i = 0; i < 16; i++) {
        nine += "07 ";
    }
    EXPECT_EQ(answer(18), nine + "0B ");
    // index 0: all zero
    sequence({0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(answer(18), expect(-1));
    // reads of 30Ah-30Ch, and one that abandons a half-written sequence
    EXPECT_EQ(inp(0x30a), 0x00);
    EXPECT_EQ(inp(0x30c), 0x26);
    EXPECT_EQ(inp(0x30e), 0xff);
    for (UINT8 b : START) {
        out(0x30d, b);
    }
    out(0x30d, PAIR[0][0]);
    out(0x30d, PAIR[0][1]);
    // This read falls between the first symbol and the other six of index 9. The symbols sent
    // afterwards no longer complete a request, so the port still reads 0Bh, as it does when idle.
    EXPECT_EQ(inp(0x30b), 0x40);
    for (int s : {0, 1, 2, 0, 1, 3}) {
        out(0x30d, PAIR[s][0]);
        out(0x30d, PAIR[s][1]);
    }
    EXPECT_EQ(inp(0x30d), 0x0b);
    pccore_term();

    // index 6 (000110) reports the IRQ line
    struct CASE {
        UINT8 irq;
        int pos;
    } cases[] = {{3, 16}, {5, 15}, {6, 14}, {12, 11}, {7, 15}};
    // Each line moves the single one to its own position. IRQ 3 puts it at 16, the last read
    // before 0B, and 7 gives the same answer as 5 because the board falls back to that line.
    for (const CASE &c : cases) {
        boot(c.irq);
        sequence({0, 0, 0, 1, 3, 2, 1});
        EXPECT_EQ(answer(18), expect(c.pos)) << (int)c.irq;
        pccore_term();
    }
}

TEST_F(Board, StationAddressIsMadeOnce)
{
    const UINT8 shared[6] = {0x00, 0x40, 0x26, 0x12, 0x34, 0x56};
    // boot copies this address into the configuration, and power-on replaces it there with a
    // generated one, which is why the result is read back from vq7cfg.
    boot(5, "", shared);
    UINT8 made[6];
    std::memcpy(made, vq7cfg.lgy98mac, 6);
    EXPECT_NE(std::memcmp(made, shared, 6), 0);
    EXPECT_EQ(made[0] & 0x03, 0x02);   // locally administered, unicast
    // PROM bytes are doubled, so address byte 5 is found at offset 10.
    EXPECT_EQ(lgy98.mem[0], made[0]);
    EXPECT_EQ(lgy98.mem[10], made[5]);
    // kept by the configuration: the next power-on uses it again
    pccore_reset();
    EXPECT_EQ(std::memcmp(vq7cfg.lgy98mac, made, 6), 0);
    EXPECT_EQ(lgy98.mem[2], made[1]);
    pccore_term();
    // an address the user set stays
    boot(5, "", MAC);
    EXPECT_EQ(std::memcmp(vq7cfg.lgy98mac, MAC, 6), 0);
}

}  // namespace
