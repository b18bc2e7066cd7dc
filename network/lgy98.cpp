// LGY-98 network board: controller registers, remote DMA, transmit and
// receive paths and the interrupt, over a 48 KB buffer memory.
#include "network/lgy98.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "io/iocore.h"
#include "io/pic.h"
#include "network/lgy98seq.h"
#include "network/net.h"
#include "pccore.h"
#include "x/vq7.h"

// Emulates an NE2000-style controller whose registers, address PROM and packet ring live in the
// global lgy98 record. The guest programs it through port handlers and moves data by remote DMA
// through the data port; a transmit command hands a frame straight to vq7net. Host frames enter
// through lgy98_recieve_packet, pass the address filter and land in the ring behind a four-byte
// header. Finished transfers set a bit in isr and call update_irq, which drives the line.
// lgy98_reset has to run before lgy98_bind, which uses the port base and IRQ that reset stored.
LGY98CFG lgy98cfg;
LGY98 lgy98;

namespace {

constexpr UINT DEFBASE = 0x10d0;
constexpr UINT8 DEFIRQ = 5;
constexpr UINT MINFREE = 1518;
constexpr UINT MINFRAME = 60;
// the one address every installation had before each got its own
constexpr UINT8 SHAREDMAC[6] = {0x00, 0x40, 0x26, 0x12, 0x34, 0x56};

enum {
    CMD_STOP = 0x01,
    CMD_TRANSMIT = 0x04,
    CMD_REMOTE = 0x18,
    CMD_RDMADONE = 0x20,
    ISR_RX = 0x01,
    ISR_TX = 0x02,
    ISR_RDC = 0x40,
    ISR_RESET = 0x80,
    RXCR_BROADCAST = 0x04,
    RXCR_MULTICAST = 0x08,
    RXCR_PROMISC = 0x10,
    DCFG_WORD = 0x01
};

// The network client the board exchanges frames through.
struct NETCLIENT {
    std::string model;
    std::string name;
    int link_down;
};
std::unique_ptr<NETCLIENT> client;

struct IRQPACE {
    int irqflag;
    UINT32 irqtime;
};
IRQPACE pace;

// Drops the frame. It is a different function from vq7net_default_recieve_packet on purpose of
// effect: the writer thread compares against that one and takes its long pause only while it is
// installed.
void lgy98_discard(const UINT8 *buf, int size)
{
    (void)buf;
    (void)size;
}

// Bit 7, the reset flag, is masked out, so it can't raise the line. While events stay pending, a
// new raise within two ticks of the last one is skipped; once nothing is pending the line drops
// and irqflag clears, so the next event is raised at once.
void update_irq()
{
    const UINT8 pending = lgy98.isr & lgy98.imr & 0x7f;
    if (pending == 0) {
        pic_resetirq(lgy98.irq);
        pace.irqflag = 0;
        return;
    }
    const UINT32 now = gettick();
    if (pace.irqflag && (UINT32)(now - pace.irqtime) <= 2) {
        return;
    }
    pic_setirq(lgy98.irq);
    pace.irqtime = now;
    pace.irqflag = 1;
}

void rebuild_prom()
{
    UINT8 *m = lgy98.mem;
    std::memcpy(m, lgy98.macaddr, 6);
    m[14] = 0x57;
    m[15] = 0x57;
    // Doubles 16 bytes into 32 in place. The loop runs downwards so that each source byte is read
    // before it is overwritten: i = 15 fills 30 and 31, while i = 1 fills 2 and 3, whose old
    // contents have already moved up.
    for (int i = 15; i >= 0; i--) {
        m[2 * i] = m[i];
        m[2 * i + 1] = m[i];
    }
}

// Replaces isr as a whole, which drops recorded events, but leaves cmd, the ring pointers and the
// masks as they were.
void controller_reset()
{
    lgy98.isr = ISR_RESET;
    rebuild_prom();
}

// The ring as programmed, when the guest (or a state file) left it usable.
bool ring_usable()
{
    const UINT index = (UINT)lgy98.curpag << 8;
    return lgy98.start >= LGY98_PKTBEGIN && lgy98.start < lgy98.stop && lgy98.stop <= LGY98_PKTEND &&
           index >= lgy98.start && index < lgy98.stop;
}

// Bytes from the write page up to the boundary page, going round the ring. With start 4000h, stop
// 8000h, curpag 50h and boundary 48h this gives 4000h - 800h = 3800h. Equal pages count as an
// empty ring, not a full one.
SINT32 ring_free()
{
    const SINT32 index = (SINT32)lgy98.curpag << 8;
    const SINT32 b = (SINT32)lgy98.boundary << 8;
    if (index < b) {
        return b - index;
    }
    return (SINT32)(lgy98.stop - lgy98.start) - (index - b);
}

bool ne2000_can_receive()
{
    if (lgy98.cmd & CMD_STOP) {
        return true;
    }
    return ring_free() >= (SINT32)MINFREE;
}

// Shifts the CRC left but takes each address byte lowest bit first, and applies no final
// inversion. address_passes depends on this form, since it uses the top six bits.
UINT32 mcast_crc(const UINT8 *dst)
{
    UINT32 crc = 0xffffffff;
    for (int i = 0; i < 6; i++) {
        UINT8 b = dst[i];
        for (int k = 0; k < 8; k++) {
            const UINT32 carry = (crc >> 31) ^ (b & 1);
            crc <<= 1;
            b >>= 1;
            if (carry) {
                crc ^= 0x04c11db7;
            }
        }
    }
    return crc;
}

bool address_passes(const UINT8 *dst)
{
    if (lgy98.rxcr & RXCR_PROMISC) {
        return true;
    }
    static const UINT8 broadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    if (std::memcmp(dst, broadcast, 6) == 0) {
        return (lgy98.rxcr & RXCR_BROADCAST) != 0;
    }
    if (dst[0] & 1) {
        if (!(lgy98.rxcr & RXCR_MULTICAST)) {
            return false;
        }
        // The top three CRC bits choose the byte of mult and the next three the bit in it: top
        // bits 101110 test bit 6 of mult[5].
        const UINT32 crc = mcast_crc(dst);
        return (lgy98.mult[crc >> 29] >> ((crc >> 26) & 7)) & 1;
    }
    // The PROM image holds each address byte twice, so byte i of the address is at mem[2 * i].
    for (int i = 0; i < 6; i++) {
        if (dst[i] != lgy98.mem[2 * i]) {
            return false;
        }
    }
    return true;
}

// Copies into the ring from `pos`, continuing at `start` at `stop`.
void ring_copy(UINT pos, const UINT8 *src, UINT size)
{
    // Needs start < stop within packet memory, which ring_usable has checked; otherwise the chunk
    // length would wrap round.
    while (size > 0) {
        if (pos >= lgy98.stop) {
            pos = lgy98.start;
        }
        const UINT chunk = std::min(size, lgy98.stop - pos);
        std::memcpy(lgy98.mem + pos, src, chunk);
        pos += chunk;
        src += chunk;
        size -= chunk;
    }
}

void ne2000_receive(const UINT8 *buf, UINT size)
{
    if (lgy98.cmd & CMD_STOP) {
        return;
    }
    // start, stop and CURR come from the guest or a state file unchecked
    if (!ring_usable() || !ne2000_can_receive() || size < 6) {
        return;
    }
    // Keeps the frame more than a page shorter than the ring, so that next passes stop by less
    // than one ring length and a single subtraction below brings it back.
    if (size >= lgy98.stop - lgy98.start - 256) {
        return;
    }
    if (!address_passes(buf)) {
        return;
    }
    std::array<UINT8, MINFRAME> padded{};
    if (size < MINFRAME) {
        std::memcpy(padded.data(), buf, size);
        buf = padded.data();
        size = MINFRAME;
    }
    const UINT index = (UINT)lgy98.curpag << 8;
    const UINT total = size + 4;
    // Rounds up to whole pages, counting the four header bytes and the four that total adds to the
    // frame. A 248-byte frame gives 252 + 4 = 256, one page; 249 bytes already take two.
    UINT next = index + ((total + 4 + 255) & ~0xffu);
    if (next >= lgy98.stop) {
        next -= lgy98.stop - lgy98.start;
    }
    // Bit 0 of the first address byte marks a group address, broadcast included, and adds 20h to
    // the status.
    lgy98.rsr = (buf[0] & 1) ? 0x21 : 0x01;
    UINT8 *h = lgy98.mem + index;
    h[0] = lgy98.rsr;
    h[1] = (UINT8)(next >> 8);
    h[2] = (UINT8)total;
    h[3] = (UINT8)(total >> 8);
    ring_copy(index + 4, buf, size);
    lgy98.curpag = (UINT8)(next >> 8);
    lgy98.isr |= ISR_RX;
    update_irq();
}

void ne2000_send_packet(const UINT8 *buf, int size)
{
    if (client && !client->link_down) {
        vq7net.send_packet.load()(buf, size);
    }
}

void command(UINT8 v)
{
    lgy98.cmd = v;
    if (v & CMD_STOP) {
        return;
    }
    // Only a start command clears the reset flag; writes to the interrupt status register leave
    // bit 7 alone.
    lgy98.isr &= ~ISR_RESET;
    // With no bytes to move, no data port access would ever complete the transfer, so it completes
    // here.
    if ((v & CMD_REMOTE) && lgy98.rcnt == 0) {
        lgy98.isr |= ISR_RDC;
        update_irq();
    }
    if (v & CMD_TRANSMIT) {
        // Pages from C0h up fold back by 8000h into the buffer, so page C0h sends from 4000h. A
        // frame that would run past C000h isn't sent, but the guest still sees the transmit
        // complete, as it does without a client.
        UINT index = (UINT)lgy98.tpsr << 8;
        if (index >= 0xc000) {
            index -= 0x8000;
        }
        if (index + lgy98.tcnt <= 0xc000) {
            ne2000_send_packet(lgy98.mem + index, lgy98.tcnt);
        }
        lgy98.tsr = 0x01;
        lgy98.isr |= ISR_TX;
        // Transmission finishes within the port write, so the guest never reads this bit back as
        // set.
        lgy98.cmd &= ~CMD_TRANSMIT;
        update_irq();
    }
}

// Keeps accesses inside mem: the PROM image or packet memory. Elsewhere writes are dropped and
// reads give ones, yet dma_advance still counts them.
bool dma_reachable(UINT32 a, UINT width)
{
    return (a + width <= LGY98_PROMEND) || (a >= LGY98_PKTBEGIN && a + width <= LGY98_PKTEND);
}

// The step follows the data width set in dcfg, not the width of the port access. In word mode a
// count of 3 goes to 1 and then to 0; the access that uses up the count sets ISR_RDC.
void dma_advance(bool read)
{
    const UINT s = (lgy98.dcfg & DCFG_WORD) ? 2 : 1;
    lgy98.rsar += s;
    // Wraps only on an exact hit on stop, so transfers outside the ring run on linearly.
    if (lgy98.rsar == lgy98.stop) {
        lgy98.rsar = lgy98.start;
    }
    if (lgy98.rcnt <= s || (read && lgy98.rcnt == 0)) {
        lgy98.rcnt = 0;
        lgy98.isr |= ISR_RDC;
        lgy98.cmd |= CMD_RDMADONE;
        update_irq();
    } else {
        lgy98.rcnt -= s;
    }
}

// In word mode a byte written to the port is stored as a word with a zero high byte; in byte mode
// a 16-bit write stores its low byte only.
void dma_write(UINT16 dat)
{
    if (lgy98.rcnt == 0) {
        return;
    }
    if (lgy98.dcfg & DCFG_WORD) {
        const UINT32 a = lgy98.rsar & ~1u;
        if (dma_reachable(a, 2)) {
            lgy98.mem[a] = (UINT8)dat;
            lgy98.mem[a + 1] = (UINT8)(dat >> 8);
        }
    } else if (dma_reachable(lgy98.rsar, 1)) {
        lgy98.mem[lgy98.rsar] = (UINT8)dat;
    }
    dma_advance(false);
}

// Unlike dma_write, a read with a zero count still returns data, moves rsar and sets ISR_RDC. A
// byte read in word mode takes the even byte and skips the odd one.
UINT16 dma_read(bool wide)
{
    UINT16 v;
    if (lgy98.dcfg & DCFG_WORD) {
        const UINT32 a = lgy98.rsar & ~1u;
        if (!dma_reachable(a, wide ? 2 : 1)) {
            v = wide ? 0xffff : 0xff;
        } else {
            v = wide ? (UINT16)(lgy98.mem[a] + (lgy98.mem[a + 1] << 8)) : lgy98.mem[a];
        }
    } else {
        v = dma_reachable(lgy98.rsar, 1) ? lgy98.mem[lgy98.rsar] : 0xff;
    }
    dma_advance(true);
    return v;
}

void lgy98_oreg(UINT port, UINT8 dat)
{
    const UINT off = port & 0x0f;
    if (off == 0) {
        command(dat);
        return;
    }
    switch (lgy98.cmd >> 6) {
    case 0:
        switch (off) {
        case 1: lgy98.start = (UINT32)dat << 8; break;
        case 2: lgy98.stop = (UINT32)dat << 8; break;
        case 3: lgy98.boundary = dat; break;
        case 4: lgy98.tpsr = dat; break;
        case 5: lgy98.tcnt = (UINT16)((lgy98.tcnt & 0xff00) | dat); break;
        case 6: lgy98.tcnt = (UINT16)((lgy98.tcnt & 0x00ff) | (dat << 8)); break;
        case 7:
            // Writing ones clears the matching events; the line drops once no enabled event is
            // left.
            lgy98.isr &= ~(dat & 0x7f);
            update_irq();
            break;
        case 8: lgy98.rsar = (lgy98.rsar & 0xff00) + dat; break;
        case 9: lgy98.rsar = (lgy98.rsar & 0x00ff) + ((UINT32)dat << 8); break;
        case 10: lgy98.rcnt = (UINT16)((lgy98.rcnt & 0xff00) | dat); break;
        case 11: lgy98.rcnt = (UINT16)((lgy98.rcnt & 0x00ff) | (dat << 8)); break;
        case 12: lgy98.rxcr = dat; break;
        case 14: lgy98.dcfg = dat; break;
        case 15:
            lgy98.imr = dat;
            update_irq();
            break;
        default: break;
        }
        break;
    case 1:
        if (off <= 6) {
            lgy98.phys[off - 1] = dat;
        } else if (off == 7) {
            lgy98.curpag = dat;
        } else {
            lgy98.mult[off - 8] = dat;
        }
        break;
    default:
        break;
    }
}

// Reads have no side effects, and many offsets mean something else than on write: on page 0,
// offset 4 takes tpsr but returns tsr, and 12 takes rxcr but returns rsr. Page 2 reads back the
// ring limits written on page 0.
UINT8 lgy98_ireg(UINT port)
{
    const UINT off = port & 0x0f;
    if (off == 0) {
        return lgy98.cmd;
    }
    switch (lgy98.cmd >> 6) {
    case 0:
        switch (off) {
        case 3: return lgy98.boundary;
        case 4: return lgy98.tsr;
        case 7: return lgy98.isr;
        case 8: return (UINT8)lgy98.rsar;
        case 9: return (UINT8)(lgy98.rsar >> 8);
        case 10: return 0x29;
        case 11: return 0x43;
        case 12: return lgy98.rsr;
        default: return 0x00;
        }
    case 1:
        if (off <= 6) {
            return lgy98.phys[off - 1];
        }
        return (off == 7) ? lgy98.curpag : lgy98.mult[off - 8];
    case 2:
        if (off == 1) {
            return (UINT8)(lgy98.start >> 8);
        }
        return (off == 2) ? (UINT8)(lgy98.stop >> 8) : 0x00;
    default:
        return (off == 5 || off == 6) ? 0x40 : 0x00;
    }
}

UINT8 lgy98_i18(UINT port)
{
    (void)port;
    controller_reset();
    return 0x00;
}

void lgy98_o18(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
}

void lgy98_ob200(UINT port, UINT8 dat)
{
    (void)port;
    dma_write(dat);
}

UINT8 lgy98_ib200(UINT port)
{
    (void)port;
    return (UINT8)dma_read(false);
}

void lgy98_o30x(UINT port, UINT8 dat)
{
    lgy98seq_write(port & 0x0f, dat);
}

UINT8 lgy98_i30x(UINT port)
{
    return lgy98seq_read(port & 0x0f);
}

// A locally administered unicast address, made once and kept in the
// configuration, instead of one address for every user.
void ensure_mac(const VQ7CFG *cfg)
{
    // Writes the global configuration, so it acts only when that very object is passed in.
    if (cfg != &vq7cfg || std::memcmp(vq7cfg.lgy98mac, SHAREDMAC, 6) != 0) {
        return;
    }
    std::random_device rd;
    for (UINT8 &b : vq7cfg.lgy98mac) {
        b = (UINT8)rd();
    }
    // Clears the multicast bit and sets the local one: A5h becomes A6h.
    vq7cfg.lgy98mac[0] = (UINT8)((vq7cfg.lgy98mac[0] & 0xfc) | 0x02);
}

}  // namespace

bool lgy98_validirq(UINT irq)
{
    return irq == 3 || irq == 5 || irq == 6 || irq == 12;
}

bool lgy98_validstate(const LGY98 &rec)
{
    // what register writes can produce: whole pages, 16-bit remote address
    return lgy98_validirq(rec.irq) && (rec.start & 0xff) == 0 && rec.start <= 0xff00 &&
           (rec.stop & 0xff) == 0 && rec.stop <= 0xff00 && rec.rsar <= 0xffff;
}

bool lgy98_validcfg(const LGY98CFG &rec)
{
    return lgy98_validirq(rec.irq) && rec.baseaddr <= 0xffff;
}

void lgy98_reset(const VQ7CFG *cfg)
{
    lgy98cfg.enabled = cfg->uselgy98 ? 1 : 0;
    if (lgy98cfg.enabled) {
        // Must come before the copy into macaddr below, or the board would start with the shared
        // address.
        ensure_mac(cfg);
    }
    std::memset(&lgy98, 0, sizeof(lgy98));
    std::memcpy(lgy98.macaddr, cfg->lgy98mac, sizeof(lgy98.macaddr));
    // Frames that arrive between reset and bind are dropped.
    vq7net.recieve_packet = lgy98_discard;
    const UINT base = cfg->lgy98io ? cfg->lgy98io : DEFBASE;
    // an IRQ the board cannot be jumpered to is refused
    const UINT8 irq = lgy98_validirq(cfg->lgy98irq) ? cfg->lgy98irq : DEFIRQ;
    lgy98cfg.baseaddr = base;
    lgy98cfg.irq = irq;
    lgy98.base = (UINT16)base;
    lgy98.irq = irq;
}

void lgy98_bind(void)
{
    if (!lgy98cfg.enabled) {
        return;
    }
    // With the default base the registers are at 10D0h-10DFh, reset at 10E8h, data at 12D0h and
    // configuration at 13D0h-13DFh. The handlers use the port's low four bits as the register
    // number, which equals i when the base is a multiple of 16.
    const UINT base = lgy98.base;
    for (UINT i = 0; i < 16; i++) {
        iocore_attachout(base + i, lgy98_oreg);
        iocore_attachinp(base + i, lgy98_ireg);
    }
    iocore_attachout(base + 0x18, lgy98_o18);
    iocore_attachinp(base + 0x18, lgy98_i18);
    iocore_attachout(base + 0x200, lgy98_ob200);
    iocore_attachinp(base + 0x200, lgy98_ib200);
    for (UINT i = 0; i < 16; i++) {
        iocore_attachout(base + 0x300 + i, lgy98_o30x);
        iocore_attachinp(base + 0x300 + i, lgy98_i30x);
    }
    controller_reset();
    // Kept across repeated binds; after lgy98_shutdown frames are dropped both ways until the next
    // bind.
    if (!client) {
        client = std::make_unique<NETCLIENT>(NETCLIENT{"ne2k_isa", "ne2k_isa.1", 0});
    }
    // Installed only after the PROM and client exist, since receiving needs both.
    vq7net.recieve_packet = lgy98_recieve_packet;
    lgy98seq_reset(lgy98.irq);
}

void lgy98_shutdown(void)
{
    client.reset();
}

void lgy98_recieve_packet(const UINT8 *buf, int size)
{
    if (client && size > 0) {
        ne2000_receive(buf, (UINT)size);
    }
}

void lgy98_ob200_16(UINT port, UINT16 dat)
{
    (void)port;
    dma_write(dat);
}

UINT16 lgy98_ib200_16(UINT port)
{
    (void)port;
    return dma_read(true);
}
