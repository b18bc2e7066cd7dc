/*
 * Carries out the guest's graphics BIOS calls in native code. For each call bios_lio builds a
 * fresh _GLIO, loads the work area and palette mode from the guest's data segment, dispatches by
 * command number, and returns the result in AH. lio_updatedraw derives the clip rectangle, plane
 * flags and page from that state, and has to run before lio_pset, which relies on them. Changes to
 * the work area go back to the guest through lio_writework.
 */
#include "lio/lio.h"

#include <algorithm>
#include <cstring>

#include "cpucore.h"
#include "io/gdc.h"
#include "io/gdc_sub.h"
#include "lio/liodef.h"
#include "vram/vram.h"

extern "C" const UINT8 liostub_data[];
extern "C" const UINT32 liostub_size;

const UINT32 lioplaneadrs[4] = {VRAM_B, VRAM_R, VRAM_G, VRAM_E};

namespace {

constexpr UINT32 LIO_STUBADDR = (UINT32)LIO_SEGMENT << 4;

void readwork(GLIO lio)
{
    // The fields are unpacked by offset, so the guest's layout does not depend on the padding of
    // LIOWORK. lio_writework must use the same offsets.
    UINT8 w[LIOWORK_SIZE];
    memr_reads(CPU_DS, LIOWORK_OFFSET, w, sizeof(w));
    LIOWORK &k = lio->work;
    k.scrnmode = w[0];
    k.pos = w[1];
    k.plane = w[2];
    k.fgcolor = w[3];
    k.bgcolor = w[4];
    k.padding = w[5];
    std::memcpy(k.color, w + 6, 8);
    k.viewx1 = lio_s16(w + 14);
    k.viewy1 = lio_s16(w + 16);
    k.viewx2 = lio_s16(w + 18);
    k.viewy2 = lio_s16(w + 20);
    k.disp = w[22];
    k.access = w[23];
}

UINT8 lio_nop(GLIO)
{
    return LIO_SUCCESS;
}

typedef UINT8 (*LIOFN)(GLIO lio);

// Indexed by command number. The lio_nop slots, like numbers past the end, report success and do
// nothing.
const LIOFN liofn[17] = {
    lio_ginit, lio_gscreen, lio_gview, lio_gcolor1,
    lio_gcolor2, lio_gcls, lio_gpset, lio_gline,
    lio_gcircle, lio_nop, lio_nop, lio_gget,
    lio_gput1, lio_gput2, lio_nop, lio_gpoint2,
    lio_nop};

}  // namespace

void lio_initialize(void)
{
    std::memcpy(mem + LIO_STUBADDR, liostub_data, std::min<UINT32>(liostub_size, LIO_STUBSIZE));
}

void lio_readblock(void *buf, UINT leng)
{
    memr_reads(CPU_DS, CPU_BX, buf, leng);
}

void lio_writework(GLIO lio)
{
    const LIOWORK &k = lio->work;
    UINT8 w[LIOWORK_SIZE];
    w[0] = k.scrnmode;
    w[1] = k.pos;
    w[2] = k.plane;
    w[3] = k.fgcolor;
    w[4] = k.bgcolor;
    w[5] = k.padding;
    std::memcpy(w + 6, k.color, 8);
    const SINT16 view[4] = {k.viewx1, k.viewy1, k.viewx2, k.viewy2};
    for (int i = 0; i < 4; i++) {
        w[14 + i * 2] = (UINT8)view[i];
        w[15 + i * 2] = (UINT8)((UINT16)view[i] >> 8);
    }
    w[22] = k.disp;
    w[23] = k.access;
    memr_writes(CPU_DS, LIOWORK_OFFSET, w, sizeof(w));
}

void lio_writepalmode(GLIO lio)
{
    memr_write8(CPU_DS, LIOPALMODE_OFFSET, lio->palmode);
}

void lio_updatedraw(GLIO lio)
{
    LIODRAW &d = lio->draw;
    UINT bits;
    if (lio->palmode == 2) {
        d.palmax = 16;
        bits = 4;
        d.flag = LIODRAW_4BPP;
    } else {
        d.palmax = 8;
        bits = 3;
        d.flag = 0;
    }
    int bottom = 399;
    const UINT8 pos = lio->work.pos;
    switch (lio->work.scrnmode) {
    case 0:
        if (pos & 1) {
            d.flag |= LIODRAW_UPPER;
        }
        bottom = 199;
        break;
    case 1:
        // In this mode pos numbers single planes across two 200-line halves. With 3 planes, pos 4
        // is plane 1 (4 % 3) in the upper half.
        d.flag |= (UINT8)(pos % bits);
        d.flag |= (pos < bits) ? LIODRAW_MONO : (LIODRAW_MONO | LIODRAW_UPPER);
        bottom = 199;
        break;
    case 2:
        d.flag |= (UINT8)((pos % bits) | LIODRAW_MONO);
        break;
    default:
        break;
    }
    // Clips the view to the screen; a view lying wholly outside ends up with its limits reversed,
    // and lio_pset then draws nothing.
    d.x1 = std::max<SINT16>(lio->work.viewx1, 0);
    d.y1 = std::max<SINT16>(lio->work.viewy1, 0);
    d.x2 = std::min<SINT16>(lio->work.viewx2, 639);
    d.y2 = (SINT16)std::min<int>(lio->work.viewy2, bottom);
    if (gdcs.access) {
        d.base = VRAM_PAGE1;
        d.bank = 1;
        d.sbit = 2;
    } else {
        d.base = 0;
        d.bank = 0;
        d.sbit = 1;
    }
}

UINT lio_planes(const _GLIO *lio)
{
    if (lio->draw.flag & LIODRAW_MONO) {
        return 1;
    }
    return (lio->draw.flag & LIODRAW_4BPP) ? 4 : 3;
}

UINT lio_rowaddr(const _GLIO *lio, int y)
{
    // A row is 80 bytes, so 16000 skips the 200 rows of the first half.
    return (UINT)(y * 80 + ((lio->draw.flag & LIODRAW_UPPER) ? 16000 : 0));
}

void lio_pset(GLIO lio, int x, int y, UINT8 color)
{
    const LIODRAW &d = lio->draw;
    if (x < d.x1 || x > d.x2 || y < d.y1 || y > d.y2) {
        return;
    }
    // For x = 10, y = 1 in the first half this is byte 81, and the bit below is 20h, as the
    // leftmost pixel is the top bit.
    const UINT addr = ((UINT)(x >> 3) + lio_rowaddr(lio, y)) & 0x7fff;
    vramupdate[addr] |= d.sbit;
    gdcs.grphdisp |= d.sbit;
    const UINT8 bit = (UINT8)(0x80 >> (x & 7));
    auto plot = [&](UINT plane, bool on) {
        UINT8 &b = mem[lioplaneadrs[plane] + d.base + addr];
        b = on ? (UINT8)(b | bit) : (UINT8)(b & ~bit);
    };
    if (d.flag & LIODRAW_MONO) {
        plot(d.flag & LIODRAW_PMASK, color != 0);
        return;
    }
    const UINT planes = lio_planes(lio);
    for (UINT p = 0; p < planes; p++) {
        // Planes whose colour bit is 0 are cleared, so the old pixel is fully replaced: colour 5
        // sets planes 0 and 2 and clears plane 1.
        plot(p, (color >> p) & 1);
    }
}

void bios_lio(UINT8 cmd)
{
    _GLIO lio{};
    readwork(&lio);
    lio.palmode = memr_read8(CPU_DS, LIOPALMODE_OFFSET);
    const UINT8 ret = (cmd < NELEMENTS(liofn)) ? liofn[cmd](&lio) : (UINT8)LIO_SUCCESS;
    CPU_AH = ret;
    if (lio.wait) {
        gdcsub_setslavewait((SINT32)lio.wait);
    }
}
