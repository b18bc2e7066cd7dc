// Accelerator memory windows: the PCI framebuffer and its transfer port, the
// register window, windows 1 to 3, the legacy VGA window and its planar logic.
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"

#if !defined(VQ7_I286)
#include "io/pci/pcidev.h"
#endif

// Routes guest accesses to the accelerator's address windows into video memory, registers or an
// open transfer. Windows 2 and 3 turn an address into a video memory offset through banks, then
// use the linear handlers, which test for the register block and the transfer before touching
// memory. Writes have a second, shorter set of handlers without those tests;
// cirrus_update_memory_access selects it while none of the special cases holds, so it must run
// again after a change to any register or transfer pointer it examines. The legacy window falls
// back to four-plane VGA logic outside the extended mode.
CIRRUSMMIOWRITE g_cirrus_linear_write_fast;
int g_cirrus_linear_map_enabled;

namespace {

// The window handlers take no state argument, so they work on this one object. vga_mem_readb and
// vga_mem_writeb do take one, but get their position from s, so both must be the same object.
CirrusVGAState *const s = &cirrusvga;

// Bit n of the index fills byte n, turning a four-plane selection into a mask over a 32-bit group:
// 5 gives 0x00ff00ff.
constexpr UINT32 mask16[16] = {
    0x00000000, 0x000000ff, 0x0000ff00, 0x0000ffff, 0x00ff0000, 0x00ff00ff, 0x00ffff00, 0x00ffffff,
    0xff000000, 0xff0000ff, 0xff00ff00, 0xff00ffff, 0xffff0000, 0xffff00ff, 0xffffff00, 0xffffffff,
};

bool board_model(UINT32 t)
{
    return (t >= 0x100 && t <= 0x102) || (t >= 0x200 && t <= 0x203);
}

bool iodata_model(void)
{
    const UINT32 t = vq7clvga.gd54xxtype;
    return t >= 0x200 && t <= 0x203;
}

// The registers cover the last 256 bytes of video memory, 0x1fff00 to 0x1fffff with 2 MB, and only
// while bits 2 and 6 of SR17 are both set.
bool mmio_in_vram(UINT32 addr)
{
    return (s->sr[0x17] & 0x44) == 0x44 && (addr & s->linear_mmio_mask) == s->linear_mmio_mask;
}

bool transfer_open(void)
{
    return s->cirrus_srcptr != s->cirrus_srcptr_end;
}

bool cpu_to_video(void)
{
    return transfer_open() && !(s->cirrus_blt_mode & CIRRUS_BLTMODE_MEMSYSDEST);
}

bool video_to_cpu(void)
{
    return transfer_open() && (s->cirrus_blt_mode & CIRRUS_BLTMODE_MEMSYSDEST);
}

UINT32 scale(UINT32 addr)
{
    // In the expanding modes one guest byte stands for eight pixels, so the address grows by 16 at
    // two bytes a pixel and by 8 at one: 0x100 becomes 0x1000 or 0x800.
    if ((s->gr[0x0b] & 0x14) == 0x14) {
        return (addr << 4) & s->cirrus_addr_mask;
    }
    if (s->gr[0x0b] & 0x02) {
        return (addr << 3) & s->cirrus_addr_mask;
    }
    return addr;
}

// Call only after cpu_to_video has said yes, since the pointer is not tested before the store. The
// byte that fills the buffer hands it to cirrus_bitblt_cputovideo_next at once, while
// cirrus_srccounter still shows work left.
void buffer_put(UINT8 value)
{
    s->cirrus_bltbuf[s->cirrus_srcptr++] = value;
    if (s->cirrus_srcptr >= s->cirrus_srcptr_end && s->cirrus_srccounter != 0) {
        cirrus_bitblt_cputovideo_next(s);
    }
}

UINT8 buffer_get(void)
{
    const UINT8 v = s->cirrus_bltbuf[s->cirrus_srcptr++];
    if (s->cirrus_srcptr >= s->cirrus_srcptr_end) {
        cirrus_bitblt_videotocpu_next(s);
    }
    return v;
}

// A plain or colour-expanding store at a scaled address.
void vram_store(UINT32 addr, UINT8 value)
{
    const UINT mode = s->gr[0x05] & 7;
    if ((mode == 4 || mode == 5) && (s->gr[0x0b] & 0x04)) {
        if ((s->gr[0x0b] & 0x14) == 0x14) {
            cirrus_mem_writeb_mode4and5_16bpp(s, mode, addr, value);
        } else {
            cirrus_mem_writeb_mode4and5_8bpp(s, mode, addr, value);
        }
    } else {
        s->vram_ptr[addr] = value;
        cirrusvga_updated = 1;
    }
}

// ---- linear window ----------------------------------------------------------------

UINT8 cirrus_linear_readb(UINT32 addr)
{
    // The register block wins over an open transfer, and a transfer wins over memory. While one is
    // open the address selects nothing but the register block.
    addr &= s->cirrus_addr_mask;
    if (mmio_in_vram(addr)) {
        return cirrus_mmio_blt_read(s, addr & 0xff);
    }
    if (video_to_cpu()) {
        return buffer_get();
    }
    return s->vram_ptr[scale(addr)];
}

UINT16 cirrus_linear_readw(UINT32 addr)
{
    return (UINT16)(cirrus_linear_readb(addr) | (cirrus_linear_readb(addr + 1) << 8));
}

UINT32 cirrus_linear_readl(UINT32 addr)
{
    return cirrus_linear_readw(addr) | ((UINT32)cirrus_linear_readw(addr + 2) << 16);
}

// Valid only while cirrus_update_memory_access has ruled out the register block, an open transfer
// and address scaling, since none of them is tested here.
void cirrus_linear_mem_writeb(UINT32 addr, UINT8 value)
{
    s->vram_ptr[addr & s->cirrus_addr_mask] = value;
    cirrusvga_updated = 1;
}

void cirrus_linear_mem_writew(UINT32 addr, UINT16 value)
{
    UINT8 *p = s->vram_ptr + (addr & s->cirrus_addr_mask);
    p[0] = (UINT8)value;
    p[1] = (UINT8)(value >> 8);
    cirrusvga_updated = 1;
}

void cirrus_linear_mem_writel(UINT32 addr, UINT32 value)
{
    UINT8 *p = s->vram_ptr + (addr & s->cirrus_addr_mask);
    p[0] = (UINT8)value;
    p[1] = (UINT8)(value >> 8);
    p[2] = (UINT8)(value >> 16);
    p[3] = (UINT8)(value >> 24);
    cirrusvga_updated = 1;
}

void cirrus_linear_writew(UINT32 addr, UINT16 value)
{
    // Each byte is routed afresh, because the first may end a transfer or change a register that
    // decides where the second goes.
    cirrus_linear_writeb(addr, (UINT8)value);
    cirrus_linear_writeb(addr + 1, (UINT8)(value >> 8));
}

void cirrus_linear_writel(UINT32 addr, UINT32 value)
{
    // On device 0xb8 a zero doubleword at offset 0x0c is dropped whole, so registers 0x24 to 0x27
    // keep their values.
    if (s->device_id == 0xb8 && value == 0 && mmio_in_vram(addr & s->cirrus_addr_mask) && (addr & 0xff) == 0x0c) {
        return;
    }
    for (UINT i = 0; i < 4; i++) {
        cirrus_linear_writeb(addr + i, (UINT8)(value >> (i * 8)));
    }
}

// ---- transfer data port --------------------------------------------------------------

UINT8 cirrus_linear_bitblt_readb(UINT32)
{
    // The address plays no part: each read takes the next byte of the transfer, or 0 when none is
    // open in this direction.
    return video_to_cpu() ? buffer_get() : 0;
}

UINT16 cirrus_linear_bitblt_readw(UINT32 addr)
{
    return (UINT16)(cirrus_linear_bitblt_readb(addr) | (cirrus_linear_bitblt_readb(addr) << 8));
}

UINT32 cirrus_linear_bitblt_readl(UINT32 addr)
{
    return cirrus_linear_bitblt_readw(addr) | ((UINT32)cirrus_linear_bitblt_readw(addr) << 16);
}

void cirrus_linear_bitblt_writeb(UINT32, UINT8 value)
{
    if (cpu_to_video()) {
        buffer_put(value);
    }
}

void cirrus_linear_bitblt_writew(UINT32 addr, UINT16 value)
{
    cirrus_linear_bitblt_writeb(addr, (UINT8)value);
    cirrus_linear_bitblt_writeb(addr, (UINT8)(value >> 8));
}

void cirrus_linear_bitblt_writel(UINT32 addr, UINT32 value)
{
    for (UINT i = 0; i < 4; i++) {
        // Low byte first. If the transfer closes part-way, the remaining bytes are dropped by the
        // test in cirrus_linear_bitblt_writeb.
        cirrus_linear_bitblt_writeb(addr, (UINT8)(value >> (i * 8)));
    }
}

// ---- windows 2 and 3 ---------------------------------------------------------------------

UINT32 bank_address(UINT32 offset, UINT reg)
{
    // Bank registers count steps of 16 KB or 4 KB: value 0x10 moves the window to 0x40000 or
    // 0x10000.
    const UINT32 gran = (s->gr[0x0b] & 0x20) ? 0x4000 : 0x1000;
    return (offset + s->gr[reg] * gran) & s->cirrus_addr_mask;
}

// When bit 0 of GR0B is set, the part from 0x4000 on has its own bank: offset 0x5000 then lies
// 0x1000 into the bank of GR0A. With the bit clear, GR09 covers the whole.
UINT32 memwnd_address(UINT32 addr)
{
    UINT32 offset;
    bool second;
    if (vq7clvga.gd54xxtype < 0x100) {
        offset = addr - vq7clvga.VRAMWindowAddr2;
        second = (s->gr[0x0b] & 1) && offset >= 0x4000;
    } else {
        offset = addr & 0x7fff;
        second = (s->gr[0x0b] & 1) && (addr & 0x4000);
    }
    if (second) {
        return bank_address(offset - 0x4000, 0x0a);
    }
    return bank_address(offset, 0x09);
}

UINT32 memwnd3_address(UINT32 addr)
{
    const UINT32 offset = (addr - vq7clvga.VRAMWindowAddr3) & 0xffff;
    if ((s->gr[0x0b] & 1) && (offset & 0x8000)) {
        return bank_address(offset - 0x8000, 0x0a);
    }
    return bank_address(offset, 0x09);
}

// The I-O DATA boards overlay their transfer registers on the windows.
bool iodata_register(UINT32 addr, bool window2)
{
    if (!iodata_model()) {
        return false;
    }
    if ((s->sr[0x17] & 0x04) && addr >= 0xb8000 && addr < 0xb9000) {
        return true;
    }
    // By this route the upper half of window 2 shows registers only with a single bank; with two
    // banks it belongs to the memory behind GR0A.
    return window2 && !(s->gr[0x0b] & 1) && (addr & 0x4000);
}

// Reads from these boards give all ones until bit 1 of cirrusvga_wab_40e1 is set. window_write
// makes no such test.
bool iodata_reads_blocked(void)
{
    return iodata_model() && !(cirrusvga_wab_40e1 & 0x02);
}

UINT iodata_regoffset(UINT32 vaddr)
{
    // Works on the banked address, which still gives the right register because bank steps are
    // multiples of 0x1000 and leave the low 12 bits alone.
    return vaddr & 0xfff & ~vq7clvga.pciMMIO_Mask;
}

template <class T, int N>
T window_read(UINT32 addr, bool window2)
{
    if (iodata_reads_blocked()) {
        return (T)~(T)0;
    }
    const UINT32 v = window2 ? memwnd_address(addr) : memwnd3_address(addr);
    T r = 0;
    if (iodata_register(addr, window2)) {
        for (int i = 0; i < N; i++) {
            r |= (T)((T)cirrus_mmio_blt_read(s, iodata_regoffset(v) + i) << (8 * i));
        }
        return r;
    }
    if (N == 1) {
        return (T)cirrus_linear_readb(v);
    }
    if (N == 2) {
        return (T)cirrus_linear_readw(v);
    }
    return (T)cirrus_linear_readl(v);
}

template <class T, int N>
void window_write(UINT32 addr, T value, bool window2)
{
    const UINT32 v = window2 ? memwnd_address(addr) : memwnd3_address(addr);
    if (iodata_register(addr, window2)) {
        for (int i = 0; i < N; i++) {
            // Tested before each byte, since an earlier byte of the same write can start a
            // transfer; the rest is then dropped.
            if (s->gr[0x31] & CIRRUS_BLT_BUSY) {
                return;
            }
            cirrus_mmio_blt_write(s, iodata_regoffset(v) + i, (UINT8)(value >> (8 * i)));
        }
        return;
    }
    if (N == 1) {
        g_cirrus_linear_write.b(v, (UINT8)value);
    } else if (N == 2) {
        g_cirrus_linear_write.w(v, (UINT16)value);
    } else {
        g_cirrus_linear_write.l(v, (UINT32)value);
    }
}

UINT8 cirrus_linear_memwnd_readb(UINT32 a) { return window_read<UINT8, 1>(a, true); }
UINT16 cirrus_linear_memwnd_readw(UINT32 a) { return window_read<UINT16, 2>(a, true); }
UINT32 cirrus_linear_memwnd_readl(UINT32 a) { return window_read<UINT32, 4>(a, true); }
void cirrus_linear_memwnd_writeb(UINT32 a, UINT8 v) { window_write<UINT8, 1>(a, v, true); }
void cirrus_linear_memwnd_writew(UINT32 a, UINT16 v) { window_write<UINT16, 2>(a, v, true); }
void cirrus_linear_memwnd_writel(UINT32 a, UINT32 v) { window_write<UINT32, 4>(a, v, true); }
UINT8 cirrus_linear_memwnd3_readb(UINT32 a) { return window_read<UINT8, 1>(a, false); }
UINT16 cirrus_linear_memwnd3_readw(UINT32 a) { return window_read<UINT16, 2>(a, false); }
UINT32 cirrus_linear_memwnd3_readl(UINT32 a) { return window_read<UINT32, 4>(a, false); }
void cirrus_linear_memwnd3_writeb(UINT32 a, UINT8 v) { window_write<UINT8, 1>(a, v, false); }
void cirrus_linear_memwnd3_writew(UINT32 a, UINT16 v) { window_write<UINT16, 2>(a, v, false); }
void cirrus_linear_memwnd3_writel(UINT32 a, UINT32 v) { window_write<UINT32, 4>(a, v, false); }

// ---- legacy VGA window -------------------------------------------------------------------

UINT8 rotate_right(UINT8 v, UINT n)
{
    n &= 7;
    // The second mask keeps the left shift at 0 when n is 0, leaving v unchanged. For v 0x81 and n
    // 1 the result is 0xc0.
    return (UINT8)((v >> n) | (v << ((8 - n) & 7)));
}

// Position within the planes, or -1 outside the mapped range.
long vga_position(UINT32 offset)
{
    switch ((s->gr[0x06] >> 2) & 3) {
    case 0:
        return (long)offset;
    case 1:
        if (offset & 0x10000) {
            return -1;
        }
        return (long)offset + s->bank_offset;
    case 2:
        offset -= 0x10000;
        return (offset < 0x8000) ? (long)offset : -1;
    default:
        return (offset >= 0x18000 && offset < 0x20000) ? (long)(offset - 0x18000) : -1;
    }
}

}  // namespace

// The planes live in the first 512 KB: 128K groups of four bytes.
UINT8 vga_mem_readb(CirrusVGAState *st, UINT32 offset)
{
    const long pos = vga_position(offset);
    // 128K positions of four bytes fill the 512 KB; the upper test also catches a bank_offset that
    // pushes the position too far.
    if (pos < 0 || pos >= 0x20000) {
        return 0xff;
    }
    UINT8 *vram = st->vram_ptr;
    if (st->sr[0x04] & 0x08) {
        return vram[pos];
    }
    if (st->gr[0x05] & 0x10) {
        // Odd and even addresses select neighbouring planes: position 5 with GR04 at 0 reads plane
        // 1 of group 2, which is byte 9.
        const UINT plane = (st->gr[0x04] & 2) | (pos & 1);
        return vram[((pos & ~1L) << 1) + plane];
    }
    const UINT8 *g = vram + pos * 4;
    // All four planes are latched on each planar read, whichever one is returned, because
    // vga_mem_writeb later merges with them. The two modes handled above leave the latch alone.
    st->latch = g[0] | (g[1] << 8) | ((UINT32)g[2] << 16) | ((UINT32)g[3] << 24);
    if (st->gr[0x05] & 0x08) {
        // Compares each pixel's colour with GR02, looking only at the planes in GR07. A mismatch
        // in a plane leaves a 1; folding ORs the planes together, so after inversion a 1 marks a
        // matching pixel. With GR07 at 0 the result is 0xff.
        const UINT32 cmp = (st->latch ^ mask16[st->gr[0x02] & 0x0f]) & mask16[st->gr[0x07] & 0x0f];
        const UINT32 folded = cmp | (cmp >> 16);
        return (UINT8)~(folded | (folded >> 8));
    }
    const UINT plane = st->gr[0x04];
    return (plane < 4) ? (UINT8)(st->latch >> (plane * 8)) : 0;
}

void vga_mem_writeb(CirrusVGAState *st, UINT32 offset, UINT8 value)
{
    const long pos = vga_position(offset);
    if (pos < 0 || pos >= 0x20000) {
        return;
    }
    UINT8 *vram = st->vram_ptr;
    if (st->sr[0x04] & 0x08) {
        const UINT plane = pos & 3;
        if (st->sr[0x02] & (1u << plane)) {
            vram[pos] = value;
            st->plane_updated |= 1u << plane;
            cirrusvga_updated = 1;
        }
        return;
    }
    if (st->gr[0x05] & 0x10) {
        const UINT plane = (st->gr[0x04] & 2) | (pos & 1);
        if (st->sr[0x02] & (1u << plane)) {
            vram[((pos & ~1L) << 1) + plane] = value;
            st->plane_updated |= 1u << plane;
            cirrusvga_updated = 1;
        }
        return;
    }
    UINT32 v;
    UINT32 bitmask = st->gr[0x08];
    bool function = true;
    switch (st->gr[0x05] & 3) {
    case 0: {
        // The rotated byte goes to all four planes, then the planes enabled in GR01 take solid
        // GR00 bits instead: value 0xff with GR01 at 1 and GR00 at 0 gives 0xffffff00.
        v = rotate_right(value, st->gr[0x03]);
        v |= v << 8;
        v |= v << 16;
        const UINT32 sr = mask16[st->gr[0x01] & 0x0f];
        v = (v & ~sr) | (mask16[st->gr[0x00] & 0x0f] & sr);
        break;
    }
    case 1:
        // Copies the latch unchanged, so the guest has to read the source address first. Logic
        // function and bit mask are skipped.
        v = st->latch;
        function = false;
        break;
    case 2:
        v = mask16[value & 0x0f];
        break;
    default:
        v = mask16[st->gr[0x00] & 0x0f];
        // The processor byte only narrows the bit mask; the colour comes from GR00.
        bitmask &= rotate_right(value, st->gr[0x03]);
        break;
    }
    if (function) {
        switch ((st->gr[0x03] >> 3) & 3) {
        case 1:
            v &= st->latch;
            break;
        case 2:
            v |= st->latch;
            break;
        case 3:
            v ^= st->latch;
            break;
        default:
            break;
        }
        bitmask |= bitmask << 8;
        bitmask |= bitmask << 16;
        // Masked-off bits come from the latch, not from memory, so a partial write keeps the old
        // pixels only if the same address was read beforehand.
        v = (v & bitmask) | (st->latch & ~bitmask);
    }
    const UINT32 wmask = mask16[st->sr[0x02] & 0x0f];
    st->plane_updated |= st->sr[0x02] & 0x0f;
    UINT8 *g = vram + pos * 4;
    UINT32 old = g[0] | (g[1] << 8) | ((UINT32)g[2] << 16) | ((UINT32)g[3] << 24);
    old = (old & ~wmask) | (v & wmask);
    g[0] = (UINT8)old;
    g[1] = (UINT8)(old >> 8);
    g[2] = (UINT8)(old >> 16);
    g[3] = (UINT8)(old >> 24);
    cirrusvga_updated = 1;
}

UINT8 cirrus_vga_mem_readb(UINT32 addr)
{
    const UINT32 offset = addr & 0x1ffff;
    if (!(s->sr[0x07] & 0x01)) {
        return vga_mem_readb(s, offset);
    }
    if (offset & 0x10000) {
        // The register block shows here only with bit 2 of SR17 set and bit 6 clear; with both set
        // it lies in the linear window.
        if (offset >= 0x18000 && offset < 0x18100 && (s->sr[0x17] & 0x44) == 0x04) {
            return cirrus_mmio_blt_read(s, offset & 0xff);
        }
        return 0xff;
    }
    const UINT bank = (offset >> 15) & 1;
    const UINT32 boff = offset & 0x7fff;
    if (boff >= s->cirrus_bank_limit[bank]) {
        return 0xff;
    }
    return s->vram_ptr[scale((boff + s->cirrus_bank_base[bank]) & s->cirrus_addr_mask)];
}

namespace {

void cirrus_vga_mem_writeb(UINT32 addr, UINT8 value)
{
    const UINT32 offset = addr & 0x1ffff;
    if (!(s->sr[0x07] & 0x01)) {
        vga_mem_writeb(s, offset, value);
        return;
    }
    if (offset & 0x10000) {
        if (offset >= 0x18000 && offset < 0x18100 && (s->sr[0x17] & 0x44) == 0x04) {
            cirrus_mmio_blt_write(s, offset & 0xff, value);
        }
        return;
    }
    const UINT bank = (offset >> 15) & 1;
    const UINT32 boff = offset & 0x7fff;
    if (boff >= s->cirrus_bank_limit[bank]) {
        return;
    }
    // While a transfer waits for data, any address inside an open bank feeds it; the position is
    // ignored.
    if (cpu_to_video()) {
        buffer_put(value);
        return;
    }
    vram_store(scale((boff + s->cirrus_bank_base[bank]) & s->cirrus_addr_mask), value);
}

void cirrus_vga_mem_writew(UINT32 addr, UINT16 value)
{
    cirrus_vga_mem_writeb(addr, (UINT8)value);
    cirrus_vga_mem_writeb(addr + 1, (UINT8)(value >> 8));
}

void cirrus_vga_mem_writel(UINT32 addr, UINT32 value)
{
    cirrus_vga_mem_writew(addr, (UINT16)value);
    cirrus_vga_mem_writew(addr + 2, (UINT16)(value >> 16));
}

// ---- register window -----------------------------------------------------------------------

UINT8 mmio_readb(UINT32 addr)
{
    // The first 256 bytes mirror the VGA ports from 0x3c0, so offset 5 is port 0x3c5; the transfer
    // registers follow, so 0x140 is GR31.
    const UINT offset = addr & 0xfff;
    if (offset >= 0x100) {
        return cirrus_mmio_blt_read(s, offset - 0x100);
    }
    return vga_ioport_read(s, 0x3c0 + offset);
}

void mmio_writeb(UINT32 addr, UINT8 value)
{
    const UINT offset = addr & 0xfff;
    if (offset >= 0x100) {
        cirrus_mmio_blt_write(s, offset - 0x100, value);
    } else {
        vga_ioport_write(s, 0x3c0 + offset, value);
    }
}

UINT8 mmio_readb_wab(UINT32 addr)
{
    // Below 0x8000 the offset is the port number itself, so 0x3c4 means port 0x3c4; above that,
    // 0x8040 reaches GR31.
    const UINT offset = addr & ~vq7clvga.pciMMIO_Mask;
    if (offset < 0x8000) {
        return vga_ioport_read(s, offset);
    }
    return cirrus_mmio_blt_read(s, offset & 0x7fff);
}

void mmio_writeb_wab(UINT32 addr, UINT8 value)
{
    const UINT offset = addr & ~vq7clvga.pciMMIO_Mask;
    if (offset < 0x8000) {
        vga_ioport_write(s, offset, value);
    } else {
        cirrus_mmio_blt_write(s, offset & 0x7fff, value);
    }
}

// Wider accesses are bytes at consecutive offsets, each routed by its own.
template <UINT8 (*RD)(UINT32)>
UINT16 readw(UINT32 a)
{
    return (UINT16)(RD(a) | (RD(a + 1) << 8));
}
template <UINT8 (*RD)(UINT32)>
UINT32 readl(UINT32 a)
{
    return readw<RD>(a) | ((UINT32)readw<RD>(a + 2) << 16);
}
template <void (*WR)(UINT32, UINT8)>
void writew(UINT32 a, UINT16 v)
{
    WR(a, (UINT8)v);
    WR(a + 1, (UINT8)(v >> 8));
}
template <void (*WR)(UINT32, UINT8)>
void writel(UINT32 a, UINT32 v)
{
    writew<WR>(a, (UINT16)v);
    writew<WR>(a + 2, (UINT16)(v >> 16));
}

}  // namespace

UINT8 cirrus_mmio_readb(UINT32 a) { return mmio_readb(a); }
UINT16 cirrus_mmio_readw(UINT32 a) { return readw<mmio_readb>(a); }
UINT32 cirrus_mmio_readl(UINT32 a) { return readl<mmio_readb>(a); }
void cirrus_mmio_writeb(UINT32 a, UINT8 v) { mmio_writeb(a, v); }
void cirrus_mmio_writew(UINT32 a, UINT16 v) { writew<mmio_writeb>(a, v); }
void cirrus_mmio_writel(UINT32 a, UINT32 v) { writel<mmio_writeb>(a, v); }
UINT8 cirrus_mmio_readb_wab(UINT32 a) { return mmio_readb_wab(a); }
UINT16 cirrus_mmio_readw_wab(UINT32 a) { return readw<mmio_readb_wab>(a); }
UINT32 cirrus_mmio_readl_wab(UINT32 a) { return readl<mmio_readb_wab>(a); }
void cirrus_mmio_writeb_wab(UINT32 a, UINT8 v) { mmio_writeb_wab(a, v); }
void cirrus_mmio_writew_wab(UINT32 a, UINT16 v) { writew<mmio_writeb_wab>(a, v); }
void cirrus_mmio_writel_wab(UINT32 a, UINT32 v) { writel<mmio_writeb_wab>(a, v); }

void cirrus_linear_writeb(UINT32 addr, UINT8 value)
{
    addr &= s->cirrus_addr_mask;
    if (mmio_in_vram(addr)) {
        cirrus_mmio_blt_write(s, addr & 0xff, value);
    } else if (cpu_to_video()) {
        buffer_put(value);
    } else {
        vram_store(scale(addr), value);
    }
}

namespace {

// One guest byte: eight pixels of B bytes from the scaled address.
template <int B>
void mode4and5(CirrusVGAState *st, UINT mode, UINT32 offset, UINT8 value)
{
    const UINT8 mask = (st->gr[0x0b] & 0x04) ? st->sr[0x02] : 0xff;
    const UINT8 fg[2] = {st->cirrus_shadow_gr1, st->gr[0x11]};
    const UINT8 bg[2] = {st->cirrus_shadow_gr0, st->gr[0x10]};
    UINT8 *dst = st->vram_ptr + offset;
    for (UINT k = 0; k < 8; k++) {
        const UINT bit = 0x80u >> k;
        if (!(mask & bit)) {
            continue;
        }
        // Mode 5 paints clear bits in the background colour and mode 4 leaves them: value 0xa0 in
        // mode 4 sets pixels 0 and 2, which are bytes 0, 1, 4 and 5 with B = 2.
        const UINT8 *c = (value & bit) ? fg : (mode == 5) ? bg : nullptr;
        if (c != nullptr) {
            for (int i = 0; i < B; i++) {
                dst[k * B + i] = c[i];
            }
        }
    }
    cirrusvga_updated = 1;
}

}  // namespace

void cirrus_mem_writeb_mode4and5_8bpp(CirrusVGAState *st, UINT mode, UINT32 offset, UINT8 value)
{
    mode4and5<1>(st, mode, offset, value);
}

void cirrus_mem_writeb_mode4and5_16bpp(CirrusVGAState *st, UINT mode, UINT32 offset, UINT8 value)
{
    mode4and5<2>(st, mode, offset, value);
}

// ---- derived state -----------------------------------------------------------------------

void pc98_cirrus_vga_setvramsize(void)
{
    UINT32 size;
    switch (vq7clvga.gd54xxtype) {
    case 0x50:
    case 0x60:
    case 0x100:
    case 0x200:
        size = 0x100000;
        break;
    case 0xa0:
    case 0x101:
    case 0x201:
        size = 0x200000;
        break;
    default:
        size = 0x400000;
        break;
    }
    s->real_vram_size = size;
    s->vram_size = size;
    // The size is a power of two, so size - 1 wraps any address: 2 MB gives 0x1fffff, and a
    // register mask of 0x1fff00.
    s->cirrus_addr_mask = size - 1;
    s->linear_mmio_mask = size - 0x100;
    s->vram_ptr = vramptr;
    s->vram_offset = 0;
}

void cirrus_update_memory_access(CirrusVGAState *st)
{
    UINT32 w3;
    if (vq7clvga.gd54xxtype >= 0x100 && (cirrusvga_wab_42e1 & 0x18) == 0x18) {
        w3 = 0xf00000;
    } else if (vq7clvga.modex) {
        w3 = (st->gr[0x06] & 0x08) ? 0xb0000 : 0xa0000;
    } else if (st->sr[0x07] < 0x10) {
        w3 = 0;
    } else {
        // The high nibble of SR07 counts megabytes: 0xf1 gives 0xf00000, or 0xe00000 with bit 5 of
        // GR0B set, as the window then sits on a 2 MB boundary.
        w3 = (UINT32)(st->sr[0x07] >> 4) << 20;
        if (st->gr[0x0b] & 0x20) {
            w3 &= ~0x100000u;
        }
    }
    vq7clvga.VRAMWindowAddr3 = w3;

    const UINT mode = st->gr[0x05] & 7;
    // Each term excludes a case that the short handlers do not test for: the register block, an
    // open transfer, scaled addresses and colour expansion.
    const bool fast = (st->sr[0x17] & 0x44) != 0x44 && st->cirrus_srcptr == st->cirrus_srcptr_end &&
                      (st->gr[0x0b] & 0x14) != 0x14 && !(st->gr[0x0b] & 0x02) &&
                      !((mode == 4 || mode == 5) && (st->gr[0x0b] & 0x04));
    if (fast) {
        g_cirrus_linear_map_enabled = 1;
        // A cleared range is the signal to take the current framebuffer addresses; a range already
        // set stays.
        if (st->map_addr == 0 && st->map_end == 0) {
            st->map_addr = st->lfb_addr;
            st->map_end = st->lfb_end;
        }
        st->lfb_vram_mapped = st->sr[0x07] & 1;
        g_cirrus_linear_write = g_cirrus_linear_write_fast;
    } else {
        g_cirrus_linear_map_enabled = 0;
        st->map_addr = 0;
        st->map_end = 0;
        st->lfb_vram_mapped = 0;
        g_cirrus_linear_write = {cirrus_linear_writeb, cirrus_linear_writew, cirrus_linear_writel};
    }
    cirrusvga_updated = 1;
}

// Bank 1 either has its own register or continues 32 KB after bank 0. With 1 MB, GR09 0x10 and 4
// KB steps, bank 0 has base 0x10000 and limit 0xf0000, and bank 1 base 0x18000 and limit 0xe8000.
// A base past the end of memory gives limit 0, which closes the bank.
void cirrus_update_bank_ptr(CirrusVGAState *st, UINT bank)
{
    UINT offset;
    if (bank == 0) {
        offset = st->gr[0x09];
    } else {
        offset = (st->gr[0x0b] & 0x01) ? st->gr[0x0a] : st->gr[0x09];
    }
    UINT32 base = (st->gr[0x0b] & 0x20) ? (UINT32)offset << 14 : (UINT32)offset << 12;
    UINT32 limit = (base < st->real_vram_size) ? st->real_vram_size - base : 0;
    if (bank == 1 && !(st->gr[0x0b] & 0x01)) {
        if (limit > 0x8000) {
            base += 0x8000;
            limit -= 0x8000;
        } else {
            limit = 0;
        }
    }
    if (limit == 0) {
        base = 0;
    }
    st->cirrus_bank_base[bank] = base;
    st->cirrus_bank_limit[bank] = limit;
}

void pc98_cirrus_setMMIOWindowAddr(void)
{
    if (board_model(vq7clvga.gd54xxtype)) {
        cirrus_mmio_read = {cirrus_mmio_readb_wab, cirrus_mmio_readw_wab, cirrus_mmio_readl_wab};
        cirrus_mmio_write = {cirrus_mmio_writeb_wab, cirrus_mmio_writew_wab, cirrus_mmio_writel_wab};
    } else {
        cirrus_mmio_read = {cirrus_mmio_readb, cirrus_mmio_readw, cirrus_mmio_readl};
        cirrus_mmio_write = {cirrus_mmio_writeb, cirrus_mmio_writew, cirrus_mmio_writel};
    }
}

void pc98_cirrus_vga_updatePCIaddr(void)
{
#if !defined(VQ7_I286)
    const UINT32 t = vq7clvga.gd54xxtype;
    if (!((t >= 0x100 && t <= 0x103) || (t >= 0x200 && t <= 0x203))) {
        const _PCIDEVICE &dev = pcidev.devices[pcidev_cirrus_deviceid];
        const UINT32 bar0 = dev.header.baseaddrregs[0];
        const UINT32 probe0 = ~dev.headerrom.baseaddrregs[0];
        // During PCI sizing the guest writes all ones and the register reads back as its size
        // mask. That value is no address, so the window is closed rather than moved.
        if ((bar0 & ~0xfu) == probe0) {
            vq7clvga.pciLFB_Addr = 0;
        } else {
            vq7clvga.pciLFB_Mask = probe0;
            vq7clvga.pciLFB_Addr = bar0 & ~0xfu;
            s->lfb_addr = bar0 & ~0xfffu;
            const UINT32 rounded = (s->vram_size + 0xfff) & ~0xfffu;
            const UINT32 end = vq7clvga.pciLFB_Addr + rounded;
            s->lfb_end = (end < vq7clvga.pciLFB_Addr) ? vq7clvga.pciLFB_Addr + s->vram_size : end;
            // Cleared so that cirrus_update_memory_access, called below, can take up the new
            // addresses.
            s->map_addr = 0;
            s->map_end = 0;
        }
        const UINT32 bar1 = dev.header.baseaddrregs[1];
        const UINT32 probe1 = ~dev.headerrom.baseaddrregs[1];
        if ((bar1 & ~0xfu) == probe1) {
            vq7clvga.pciMMIO_Addr = 0;
        } else {
            vq7clvga.pciMMIO_Addr = bar1 & ~0xfu;
            vq7clvga.pciMMIO_Mask = probe1;
        }
    }
#endif
    pc98_cirrus_setMMIOWindowAddr();
    cirrus_update_memory_access(s);
}

void cirrus_windowfn_install(void)
{
    // Run this before cirrus_update_memory_access, which copies the table into
    // g_cirrus_linear_write.
    g_cirrus_linear_write_fast = {cirrus_linear_mem_writeb, cirrus_linear_mem_writew, cirrus_linear_mem_writel};
    // Filled by position, so the order must match the fields of CIRRUSWINDOWFN.
    cirrus_windowfn = {
        cirrus_linear_readb, cirrus_linear_readw, cirrus_linear_readl,
        cirrus_linear_writeb, cirrus_linear_writew, cirrus_linear_writel,
        cirrus_linear_bitblt_readb, cirrus_linear_bitblt_readw, cirrus_linear_bitblt_readl,
        cirrus_linear_bitblt_writeb, cirrus_linear_bitblt_writew, cirrus_linear_bitblt_writel,
        cirrus_linear_memwnd_readb, cirrus_linear_memwnd_readw, cirrus_linear_memwnd_readl,
        cirrus_linear_memwnd_writeb, cirrus_linear_memwnd_writew, cirrus_linear_memwnd_writel,
        cirrus_linear_memwnd3_readb, cirrus_linear_memwnd3_readw, cirrus_linear_memwnd3_readl,
        cirrus_linear_memwnd3_writeb, cirrus_linear_memwnd3_writew, cirrus_linear_memwnd3_writel,
        cirrus_vga_mem_writeb, cirrus_vga_mem_writew, cirrus_vga_mem_writel,
    };
    pc98_cirrus_setMMIOWindowAddr();
}
