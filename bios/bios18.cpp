/*
 * Serves INT 18h: keyboard reads, the text screen and the graphics screen with its drawing calls.
 * bios0x18 selects the function by AH, and the helpers take their arguments from the guest
 * registers or from a parameter block at DS:BX. Most results go straight into the parameters of
 * the two display controllers, with update bits in gdcs to announce the change and copies in the
 * work area at 0:0500h that later calls read back. When queued() holds, many port effects go to
 * the replay queue instead, while the work area is still updated here. Calls that touch controller
 * parameters wait for the drawing of that controller with gdc_forceready first.
 */
#include "bios/bios18.h"

#include <cstring>

#include "bios/bios09.h"
#include "bios/biosioemu.h"
#include "bios/biosmem.h"
#include "common/byteorder.h"
#include "cpucore.h"
#include "io/cgrom.h"
#include "io/crtc.h"
#include "io/gdc.h"
#include "io/gdc_sub.h"
#include "io/iocore.h"
#include "pccore.h"

namespace {

// Height of a text row, stored as its last raster line, and the CRTC values that go with it.
struct CRTDATA {
    UINT8 raster;
    UINT8 pl;
    UINT8 bl;
    UINT8 cl;
};

// Even entries among the first four are for 20 rows and odd ones for 25: raster 13h means 20
// lines, and 20 rows of them fill 400. Entries 4 to 6 give 20, 25 and 30 rows on the 480-line
// screen.
const CRTDATA crtdata[7] = {
    {0x09, 0x1F, 0x08, 0x08}, {0x07, 0x00, 0x07, 0x08}, {0x13, 0x1E, 0x11, 0x10}, {0x0F, 0x00, 0x0F, 0x10},
    {0x17, 0x1C, 0x13, 0x10}, {0x12, 0x1F, 0x11, 0x10}, {0x0F, 0x00, 0x0F, 0x10},
};

#if defined(VQ7_IA32)
const UINT8 gdcmastersync[6][8] = {
    {0x10, 0x4E, 0x07, 0x25, 0x0D, 0x0F, 0xC8, 0x94}, {0x10, 0x4E, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65},
    {0x10, 0x4E, 0x47, 0x0C, 0x07, 0x0D, 0x90, 0x89}, {0x10, 0x4E, 0x4B, 0x0C, 0x03, 0x06, 0xE0, 0x95},
    {0x10, 0x4E, 0x4B, 0x0C, 0x03, 0x0B, 0xDB, 0x95}, {0x10, 0x4E, 0x4B, 0x0C, 0x03, 0x06, 0xE0, 0x95},
};
#endif

// Pairs of sync sets: the even entry is the 40-word form and the odd one the 80-word form.
// slavepitch relies on this and takes the width from bit 0 of the index.
const UINT8 gdcslavesync[6][8] = {
    {0x02, 0x26, 0x03, 0x11, 0x86, 0x0F, 0xC8, 0x94}, {0x02, 0x4E, 0x4B, 0x0C, 0x83, 0x06, 0xE0, 0x95},
    {0x02, 0x26, 0x03, 0x11, 0x83, 0x07, 0x90, 0x65}, {0x02, 0x4E, 0x07, 0x25, 0x87, 0x07, 0x90, 0x65},
    {0x02, 0x26, 0x41, 0x0C, 0x83, 0x0D, 0x90, 0x89}, {0x02, 0x4E, 0x47, 0x0C, 0x87, 0x0D, 0x90, 0x89},
};

struct CSRFORM {
    UINT8 lr;
    UINT8 cfi;
};

const CSRFORM csrform[4] = {{0x07, 0x3B}, {0x09, 0x4B}, {0x0F, 0x7B}, {0x13, 0x9B}};

// Indexed by the top two bits of CH in function 42h: 00h, 40h, 80h and C0h become modes 3, 1, 0
// and 2.
const UINT8 modenum[4] = {0x03, 0x01, 0x00, 0x02};

// The graphic parameter block at DS:BX.
struct UCWTBL {
    UINT8 GBON_PTN;
    UINT8 GBBCC;
    UINT8 GBDOTU;
    UINT8 GBDSP;
    UINT8 GBCPC[4];
    UINT16 GBSX1;
    UINT16 GBSY1;
    UINT16 GBLNG1;
    UINT16 GBWDPA;
    UINT8 GBRBUF[6];
    UINT16 GBSX2;
    UINT16 GBSY2;
    UINT16 GBMDOT;
    UINT16 GBCIR;
    UINT16 GBLNG2;
    UINT8 GBMDOTI[8];
    UINT8 GBDTYP;
    UINT8 GBFILL;
};

UCWTBL readucw(void)
{
    // The block is read as raw bytes and decoded by offset, so neither the padding of the struct
    // nor the byte order of the host matters.
    UINT8 b[42];
    memr_reads(CPU_DS, CPU_BX, b, sizeof(b));
    auto w = [&b](UINT pos) { return loadle16(b + pos); };
    UCWTBL u;
    u.GBON_PTN = b[0];
    u.GBBCC = b[1];
    u.GBDOTU = b[2];
    u.GBDSP = b[3];
    std::memcpy(u.GBCPC, b + 4, 4);
    u.GBSX1 = w(8);
    u.GBSY1 = w(10);
    u.GBLNG1 = w(12);
    u.GBWDPA = w(14);
    std::memcpy(u.GBRBUF, b + 16, 6);
    u.GBSX2 = w(22);
    u.GBSY2 = w(24);
    u.GBMDOT = w(26);
    u.GBCIR = w(28);
    u.GBLNG2 = w(30);
    std::memcpy(u.GBMDOTI, b + 32, 8);
    u.GBDTYP = b[40];
    u.GBFILL = b[41];
    return u;
}

// Port writes go to the replay queue while a virtual-8086 guest runs the
// BIOS with the I/O emulation on.
BOOL queued(void)
{
#if defined(VQ7_IA32)
    return CPU_ISPM && CPU_STAT_VM86 && biosioemu.enable;
#else
    return FALSE;
#endif
}

void screenupdate(void)
{
    pcstat.screenupdate |= 2;
}

void setcrt(const CRTDATA &c)
{
    crtc.reg.pl = c.pl;
    crtc.reg.bl = c.bl;
    crtc.reg.cl = c.cl;
    crtc.reg.ssl = 0;
}

// ---- keyboard -------------------------------------------------------------

constexpr UINT32 KB_BUF = 0x0502;
constexpr UINT32 KB_BUFEND = 0x0522;

// Fetches the oldest key into AX. With remove FALSE the key stays in the ring for the next call,
// and an empty ring leaves AX unchanged. It shares the head and count with storekey in the
// keyboard handler, so both sides must wrap at the same end.
BOOL readkey(BOOL remove)
{
    if (!mem[0x0528]) {
        return FALSE;
    }
    UINT16 head = bios_rd16(0x0524);
    CPU_AX = bios_rd16(head);
    if (remove) {
        head += 2;
        if (head >= KB_BUFEND) {
            head = KB_BUF;
        }
        bios_wr16(0x0524, head);
        mem[0x0528]--;
    }
    return TRUE;
}

void keyinit(void)
{
    if (queued()) {
        biosioemu_enq8(0x43, 0x3A);
        biosioemu_enq8(0x43, 0x32);
        biosioemu_enq8(0x43, 0x16);
        bios0x09_initwork();
    } else {
        bios0x09_init();
    }
}

// ---- text ----------------------------------------------------------------------

void textdisp(BOOL on)
{
    if (queued()) {
        // The state is not changed here: the replayed command at port 62h switches the display
        // when it is carried out.
        biosioemu_push8(0x62, on ? 0x0D : 0x0C);
        return;
    }
    const UINT8 old = gdcs.textdisp;
    if (on) {
        gdcs.textdisp |= GDCSCRN_ENABLE;
    } else {
        gdcs.textdisp &= ~GDCSCRN_ENABLE;
    }
    if (old != gdcs.textdisp) {
        screenupdate();
    }
}

void singlearea(void)
{
    UINT8 *para = gdc.m.para;
    gdc_forceready(GDCWORK_MASTER);
    // DX is a byte address, while the controller counts words.
    const UINT16 start = CPU_DX >> 1;
    // The last two bytes are the line count times 16: 0C80h is 200 lines and 1900h is 400, chosen
    // by bit 7 of 053Ch. The other three areas are cleared, so the first one covers the screen.
    UINT8 area[4] = {(UINT8)start, (UINT8)(start >> 8), 0x80, 0x0C};
    if (mem[0x053C] & 0x80) {
        area[2] = 0x00;
        area[3] = 0x19;
    }
    std::memcpy(para + GDC_SCROLL, area, 4);
    std::memset(para + GDC_SCROLL + 4, 0, 12);
    std::memcpy(mem + 0x0548, area, 4);
    gdcs.textdisp |= GDCSCRN_ALLDRAW2;
}

void multiarea(void)
{
    UINT8 *para = gdc.m.para;
    const UINT16 seg = CPU_BX;
    UINT16 off = CPU_CX;
    mem[0x053D] = CPU_DL;
    bios_wr16(0x053E, CPU_CX);
    bios_wr16(0x0540, CPU_BX);
    mem[0x0547] = CPU_DH;
    UINT raster;
    // Lines of a text row times 16, to fit the scroll parameter. With bits 0 and 7 of 053Ch clear,
    // 25 rows give 25 * 128 = 0C80h, the value singlearea sets for 200 lines.
    if (mem[0x0597] & 0x80) {
        raster = (mem[0x053B] + 1) * 16;
    } else {
        raster = (mem[0x053C] & 0x01) ? 256 : 128;
    }
    if (mem[0x053C] & 0x80) {
        raster *= 2;
    }
    UINT area = CPU_DH;
    // DH is the first area and DL the number of areas. The limit of four protects the parameters
    // behind the scroll table from a large count.
    for (UINT count = CPU_DL; count && area < 4; count--, area++, off += 4) {
        const UINT16 start = memr_read16(seg, off) >> 1;
        const UINT16 lines = (UINT16)(memr_read16(seg, (UINT16)(off + 2)) * raster);
        storele16(para + GDC_SCROLL + 4 * area, start);
        storele16(para + GDC_SCROLL + 4 * area + 2, lines);
    }
    gdcs.textdisp |= GDCSCRN_ALLDRAW2;
    screenupdate();
}

void cursorform(BOOL on)
{
    UINT8 form = mem[0x053B];
    if (on) {
        // Bit 7 shows the cursor; the lower bits keep the row height from 053Bh, which shares the
        // byte.
        form |= 0x80;
    }
    if (gdc.m.para[GDC_CSRFORM] != form) {
        gdc.m.para[GDC_CSRFORM] = form;
    }
    gdcs.textdisp |= GDCSCRN_ALLDRAW | GDCSCRN_EXT;
}

void cursorpos(void)
{
    UINT8 *para = gdc.m.para + GDC_CSRW;
    const UINT16 pos = CPU_DX >> 1;
    if (loadle16(para) != pos) {
        storele16(para, pos);
        gdcs.textdisp |= GDCSCRN_EXT;
    }
}

// Address in the font area of the two-byte code (block: low byte, slot: high
// byte - 20h).
UINT32 kanjiaddr(UINT16 code)
{
    // Code 7621h lies at 110000h + 21000h + 560h = 131560h. The right half of a full-width
    // character is 800h higher.
    return 0x110000 + ((code << 12) & 0x7F000) + ((((code >> 8) - 0x20) << 4) & 0x7F0);
}

void userchar(void)
{
    // Accepts high bytes 76h and 77h, the user-defined rows; other codes are ignored so that the
    // fixed font cannot be overwritten.
    if ((CPU_DH & 0x7E) != 0x76) {
        return;
    }
    UINT8 pat[32];
    // The pattern starts after the size word, the same layout that bios0x18_14 writes.
    memr_reads(CPU_BX, (UINT16)(CPU_CX + 2), pat, sizeof(pat));
    const UINT32 addr = kanjiaddr(CPU_DX) + 1;
    for (UINT i = 0; i < 16; i++) {
        mem[addr + i] = pat[2 * i];
        mem[addr + 0x800 + i] = pat[2 * i + 1];
    }
    cgwindow.writable |= 0x80;
}

void kcgmode(void)
{
    // Keeps the work-area bit and the mode register bit in step. Values other than 0 and 1 change
    // neither.
    if (CPU_AL == 0) {
        mem[0x053C] &= ~0x08;
        gdc.mode1 &= ~0x20;
    } else if (CPU_AL == 1) {
        mem[0x053C] |= 0x08;
        gdc.mode1 |= 0x20;
    }
    gdc_restorekacmode();
}

// ---- graphics -------------------------------------------------------------------

void grphdisp(BOOL on)
{
    gdc_forceready(GDCWORK_SLAVE);
    if (queued()) {
        biosioemu_push8(0xA2, on ? 0x0D : 0x0C);
    } else {
        const UINT8 old = gdcs.grphdisp;
        if (on) {
            gdcs.grphdisp |= GDCSCRN_ENABLE;
        } else {
            gdcs.grphdisp &= ~GDCSCRN_ENABLE;
        }
        if (old != gdcs.grphdisp) {
            screenupdate();
        }
    }
    // Done on both paths, as this byte is the BIOS's own record and no replayed port write would
    // update it.
    if (on) {
        mem[0x054C] |= 0x80;
    } else {
        mem[0x054C] &= ~0x80;
    }
}

void palette(void)
{
    UINT8 pal[4];
    memr_reads(CPU_DS, (UINT16)(CPU_BX + 4), pal, sizeof(pal));
    // The first byte holds colours 6 and 7 and the last one 0 and 1, the even colour in the high
    // nibble: 25h as first byte sets colour 6 to 2 and colour 7 to 5.
    for (int j = 0; j < 4; j++) {
        gdc_setdegitalpal(6 - 2 * j, (UINT8)(pal[j] >> 4));
        gdc_setdegitalpal(7 - 2 * j, (UINT8)(pal[j] & 0x0F));
    }
}

void drawmode(void)
{
    // Bit 0 is set from a DIP switch in bios_reinitbyswitch, and while it is set the call has no
    // effect.
    if (mem[0x054C] & 0x01) {
        return;
    }
    gdc.s.para[0] = CPU_CH;
    gdcs.grphdisp |= GDCSCRN_EXT;
    if (CPU_CH & 0x10) {
        mem[0x054D] &= ~0x08;
    } else {
        mem[0x054D] |= 0x08;
    }
}

// One plane to draw on: cursor address base and drawing mode.
struct PLANE {
    UINT32 base;
    UINT8 mode;
};

// The planes selected by CH, and the cursor address of (x, y) without them.
UINT planes(const UCWTBL &u, PLANE *p)
{
    const UINT8 ch = CPU_CH;
    // Bits 4 and 5 of CH choose one plane: 00h, 10h and 20h give the bases 4000h, 8000h and C000h,
    // drawn in the mode from GBDOTU. Both bits set means all three planes, each with mode 3 (set)
    // or 2 (clear) from its colour bit: GBON_PTN 5 gives 3, 2, 3. The caller must provide room for
    // three entries.
    if ((ch & 0x30) != 0x30) {
        p[0] = {0x4000u + (((UINT32)ch << 10) & 0xC000), (UINT8)(u.GBDOTU & 3)};
        return 1;
    }
    for (UINT i = 0; i < 3; i++) {
        p[i] = {0x4000u * (i + 1), (UINT8)(2 + ((u.GBON_PTN >> i) & 1))};
    }
    return 3;
}

UINT32 csrw(UINT x, UINT y)
{
    if ((CPU_CH & 0xC0) == 0x40) {
        y += 200;  // the lower half of the 200-line screen
    }
    // A row is 40 words, and the dot inside the word goes to bits 20-23. The point (35, 2) is word
    // 82 and dot 3, so the result is 300052h.
    return (x >> 4) + y * 40 + ((x & 0x0F) << 20);
}

// Cursor, vector and drawing mode left in the slave after drawing.
void drawn(const GDCVECT &vect, UINT32 last, UINT8 mode)
{
    gdc.s.para[GDC_VECTW] = vect.ope;
    gdc.s.para[GDC_CSRW] = (UINT8)last;
    gdc.s.para[GDC_CSRW + 1] = (UINT8)(last >> 8);
    gdc.s.para[GDC_CSRW + 2] = (UINT8)(last >> 16);
    gdc_vectreset(&gdc.s);
    gdc.s.para[GDC_WRITE] = mode;
    mem[0x054D] = (UINT8)((mem[0x054D] & ~0x03) | (mode & 0x03));
}

void bitimage(void)
{
    gdc_forceready(GDCWORK_SLAVE);
    const UCWTBL u = readucw();
    PLANE p[3];
    const UINT n = planes(u, p);
    GDCVECT vect = {};
    UINT32 last = 0;
    for (UINT i = 0; i < n; i++) {
        // Draws the row as pieces of eight dots, each a short horizontal line with the data byte
        // as its pattern. A length of 0 draws nothing and leaves the cursor at 0.
        for (UINT k = 0; k < u.GBLNG1; k += 8) {
            UINT8 bits = memr_read8(CPU_DS, (UINT16)(u.GBWDPA + k / 8));
            const UINT left = u.GBLNG1 - k;
            if (left < 8) {
                gdcsub_setvectl(&vect, 1, 1, (int)left, 1);
                // The last piece can be shorter: with 3 dots left the mask is E0h and the line is
                // 3 long, so the bits after the end of the image do not show.
                bits &= (UINT8)(0xFF << (8 - left));
            } else {
                gdcsub_setvectl(&vect, 1, 1, 8, 1);
            }
            vect.ope = 0x02;
            const UINT8 rev = gdcbitreverse(bits);
            last = csrw(u.GBSX1 + k, u.GBSY1) + p[i].base;
            // The byte is doubled to fill the 16-bit pattern.
            gdcsub_vectl(last, &vect, (UINT16)(rev | (rev << 8)), p[i].mode);
        }
    }
    drawn(vect, last, p[n - 1].mode);
}

void figure(void)
{
    gdc_forceready(GDCWORK_SLAVE);
    const UCWTBL u = readucw();
    PLANE p[3];
    const UINT n = planes(u, p);
    // the caller's pattern stays in the work area; the reversed form the
    // drawing uses is the BIOS's own and is not stored in guest memory
    const UINT16 pat = (UINT16)((gdcbitreverse(u.GBMDOTI[0]) << 8) + gdcbitreverse(u.GBMDOTI[1]));
    GDCVECT vect = {};
    // Type 1 is a line, type 2 a rectangle, and 3 or more an arc. Type 0 draws nothing but still
    // goes through drawn and stores the pattern.
    if (u.GBDTYP == 1) {
        gdcsub_setvectl(&vect, u.GBSX1, u.GBSY1, u.GBSX2, u.GBSY2);
    } else if (u.GBDTYP == 2) {
        vect.ope = (UINT8)((u.GBDSP & 7) + 0x40);
        const UINT16 dx = (UINT16)((u.GBSX2 >= u.GBSX1) ? u.GBSX2 - u.GBSX1 : u.GBSX1 - u.GBSX2);
        const UINT16 dy = (UINT16)((u.GBSY2 >= u.GBSY1) ? u.GBSY2 - u.GBSY1 : u.GBSY1 - u.GBSY2);
        UINT16 d2;
        UINT16 d;
        // In the even directions the sides follow the axes, and the direction decides which
        // difference comes first. In the odd ones the rectangle stands on its corner, so its sides
        // come from half the sum and half the difference: dx 30 and dy 10 in direction 1 give 20
        // and 10.
        switch (u.GBDSP & 3) {
        case 0:
            d2 = dx;
            d = dy;
            break;
        case 2:
            d2 = dy;
            d = dx;
            break;
        case 1:
            d2 = (UINT16)((dx + dy) / 2);
            d = (UINT16)(((dx - dy) & 0x7FFF) / 2);
            break;
        default:
            d2 = (UINT16)((dx + dy) / 2);
            d = (UINT16)(((dy - dx) & 0x7FFF) / 2);
            break;
        }
        storele16(vect.D2, d2);
        storele16(vect.D, d);
        storele16(vect.DM, d);
        storele16(vect.D1, 0xFFFF);
        storele16(vect.DC, 3);
    } else if (u.GBDTYP >= 3) {
        vect.ope = (UINT8)((u.GBDSP & 7) + 0x20);
        storele16(vect.DC, u.GBLNG1);
        // The radius is passed less one, together with half of that: a GBCIR of 100 gives 99 and
        // 49. Only type 4 skips dots at the start of the arc.
        storele16(vect.D, (UINT16)(u.GBCIR - 1));
        storele16(vect.D2, (UINT16)((UINT16)(u.GBCIR - 1) >> 1));
        storele16(vect.D1, 0x3FFF);
        storele16(vect.DM, (u.GBDTYP == 4) ? u.GBMDOT : 0);
    }
    const UINT32 at = csrw(u.GBSX1, u.GBSY1);
    UINT32 last = at;
    for (UINT i = 0; i < n; i++) {
        last = at + p[i].base;
        if (u.GBDTYP == 1) {
            gdcsub_vectl(last, &vect, pat, p[i].mode);
        } else if (u.GBDTYP == 2) {
            gdcsub_vectr(last, &vect, pat, p[i].mode);
        } else if (u.GBDTYP >= 3) {
            gdcsub_vectc(last, &vect, pat, p[i].mode);
        }
    }
    drawn(vect, last, p[n - 1].mode);
    mem[0x054E] = u.GBMDOTI[0];
    mem[0x054F] = u.GBMDOTI[1];
}

void character(void)
{
    gdc_forceready(GDCWORK_SLAVE);
    const UCWTBL u = readucw();
    PLANE p[3];
    const UINT n = planes(u, p);
    // The work area keeps the pattern as the caller gave it, while the controller gets each byte
    // with its bits reversed.
    std::memcpy(mem + 0x054E, u.GBMDOTI, 8);
    UINT8 pat[8];
    for (UINT i = 0; i < 8; i++) {
        pat[i] = gdcbitreverse(u.GBMDOTI[i]);
    }
    std::memcpy(gdc.s.para + GDC_TEXTW, pat, 8);
    GDCVECT vect = {};
    vect.ope = (UINT8)((u.GBDSP & 7) + 0x10);
    // A length of 0 selects the plain 8 by 8 character. Otherwise GBLNG2 less one, limited to 14
    // bits, and GBLNG1 give the size, so a GBLNG2 of 16 is stored as 15.
    if (u.GBLNG1) {
        storele16(vect.DC, (UINT16)((u.GBLNG2 - 1) & 0x3FFF));
        storele16(vect.D, u.GBLNG1);
    } else {
        storele16(vect.DC, 7);
        storele16(vect.D, 7);
    }
    const UINT32 at = csrw(u.GBSX1, u.GBSY1);
    UINT32 last = at;
    for (UINT i = 0; i < n; i++) {
        last = at + p[i].base;
        gdcsub_text(last, &vect, pat, p[i].mode);
    }
    drawn(vect, last, p[n - 1].mode);
}

#if defined(VQ7_IA32)
// Slave sync and pitch for the 80-column (odd entry) or 40-column form.
void slavepitch(BOOL wide)
{
    if (wide) {
        if (queued()) {
            biosioemu_enq8(0xA2, 0x47);
            biosioemu_enq8(0xA0, 0x50);
        } else {
            gdc.s.para[GDC_PITCH] = 80;
        }
        // The clock and the work area change on both paths; just the pitch is left to the queue.
        gdc.clock |= 0x03;
        mem[0x054D] |= 0x04;
        gdc.s.para[GDC_SCROLL + 3] = 0x40;
    } else {
        if (queued()) {
            biosioemu_enq8(0xA2, 0x47);
            biosioemu_enq8(0xA0, 0x28);
        } else {
            gdc.s.para[GDC_PITCH] = 40;
        }
        gdc.clock &= ~0x03;
        mem[0x054D] &= ~0x04;
    }
}
#endif

// Graphic display mode (the value of port 68h for bit 3 of the mode register).
void grphmode(UINT8 crtmode, BOOL allplanes)
{
    if (allplanes) {
        if (queued()) {
            biosioemu_enq8(0x68, 0x09);
            biosioemu_enq8(0xA2, 0x4B);
            biosioemu_enq8(0xA0, 0x41);
            biosioemu_enq8(0xA0, 0x00);
            biosioemu_enq8(0xA0, 0x00);
        } else {
            gdc.mode1 |= 0x10;
            gdc.s.para[GDC_CSRFORM] = 1;
        }
    } else {
        if (queued()) {
            biosioemu_enq8(0x68, 0x08);
            biosioemu_enq8(0xA2, 0x4B);
            biosioemu_enq8(0xA0, 0x40);
            biosioemu_enq8(0xA0, 0x00);
            biosioemu_enq8(0xA0, 0x00);
        } else {
            gdc.mode1 &= ~0x10;
            gdc.s.para[GDC_CSRFORM] = 0;
        }
    }
    // The low two bits hold the mode, and the other bits must survive: bit 7 is what enables
    // functions 30h and 31h.
    mem[0x0597] = (UINT8)(crtmode + (mem[0x0597] & 0xFC));
}

#if defined(VQ7_IA32)
void analog256(void)
{
    // Needs the capability bit in 045Ch and graphics mode 2. An AL above 1 touches nothing but bit
    // 2 of 054Dh.
    if (!(mem[0x045C] & 0x40) || (mem[0x0597] & 3) != 2) {
        return;
    }
    if (CPU_AL == 0) {
        gdc_analogext(FALSE);
        mem[0x054D] = (UINT8)((mem[0x054D] & ~0x80) | 0x04);
    } else if (CPU_AL == 1) {
        gdc_analogext(TRUE);
        mem[0x054D] |= 0x80;
    } else {
        mem[0x054D] |= 0x04;
    }
}
#endif

}  // namespace

void bios0x18_10(UINT8 flag)
{
    mem[0x053C] &= ~0x40;
    mem[0x053D] = (UINT8)(flag * 0x20);
    gdc.m.para[GDC_CSRFORM + 1] = (UINT8)(flag * 0x20);
    // Chosen by bit 7 (400 lines) and bit 0 (20 rows) of 053Ch, which must be current before the
    // call. A value of 80h takes entry 2, with a last line of 0Fh.
    const CSRFORM &f = csrform[((mem[0x053C] & 0x80) ? 2 : 0) + (mem[0x053C] & 0x01)];
    gdc.m.para[GDC_CSRFORM] = f.lr;
    gdc.m.para[GDC_CSRFORM + 2] = f.cfi;
    gdcs.textdisp |= GDCSCRN_ALLDRAW2 | GDCSCRN_EXT;
}

void bios0x18_0a(UINT8 mode)
{
    gdc_forceready(GDCWORK_MASTER);
    // Clears exactly the four bits that the tests below may set again, so nothing remains of the
    // previous mode.
    gdc.mode1 &= 0xD2;
    mem[0x053C] = mode;
    UINT entry;
    // A set switch selects the 200-line entries. Otherwise bit 7 is added to the stored mode,
    // where singlearea, multiarea and bios0x18_10 look for it.
    if (pccore.dipsw[0] & 0x01) {
        entry = 0;
    } else {
        gdc.mode1 |= 0x08;
        mem[0x053C] = mode | 0x80;
        entry = 2;
    }
    // Mode bit 0 clear means 25 rows, the odd entries: 16 lines on the 400-line screen in place of
    // 20.
    if (!(mode & 0x01)) {
        entry++;
    }
    if (mode & 0x02) {
        gdc.mode1 |= 0x04;
    }
    if (mode & 0x04) {
        gdc.mode1 |= 0x01;
    }
    if (mode & 0x08) {
        gdc.mode1 |= 0x20;
    }
    mem[0x053B] = crtdata[entry].raster;
    setcrt(crtdata[entry]);
    gdc_restorekacmode();
    // Comes last because it reads the mode byte stored above.
    bios0x18_10(0);
}

void bios0x18_0c(void)
{
    if (!(gdcs.textdisp & GDCSCRN_ENABLE)) {
        gdcs.textdisp |= GDCSCRN_ENABLE;
        screenupdate();
    }
}

void bios0x18_14(UINT16 seg, UINT16 off, UINT16 code)
{
    UINT8 pat[32];
    UINT16 size;
    UINT len;
    // The size word tells the caller the format: 0101h for 8 bytes, 0102h for 16 and 0202h for 32.
    // A code below 100h is an 8-line character, so 41h is read from 192410h.
    if (code < 0x100) {
        size = 0x0101;
        len = 8;
        std::memcpy(pat, mem + 0x192000 + code * 16, len);
    } else if (code >= 0x2900 && code < 0x2C00) {
        size = 0x0102;
        len = 16;
        std::memcpy(pat, mem + kanjiaddr(code), len);
    } else if ((code & 0xFF00) == 0x8000) {
        size = 0x0102;
        len = 16;
        std::memcpy(pat, mem + 0x190000 + ((code * 16) & 0xFF0), len);
    } else {
        size = 0x0202;
        len = 32;
        const UINT32 addr = kanjiaddr(code);
        // The font keeps the halves apart, but the caller gets them line by line, left byte first.
        for (UINT i = 0; i < 16; i++) {
            pat[2 * i] = mem[addr + i];
            pat[2 * i + 1] = mem[addr + 0x800 + i];
        }
    }
    memr_write16(seg, off, size);
    memr_writes(seg, (UINT16)(off + 2), pat, len);
}

void bios0x18_16(UINT8 chr, UINT8 atr)
{
    for (UINT32 a = 0xA0000; a < 0xA2000; a += 2) {
        mem[a] = chr;
        mem[a + 1] = 0;
    }
    // Ends at A3FDEh because the memory switches start at A3FE2h in the same area; filling to the
    // end would destroy them.
    for (UINT32 a = 0xA2000; a <= 0xA3FDE; a += 2) {
        mem[a] = atr;
    }
    gdcs.textdisp |= GDCSCRN_ALLDRAW;
}

#if defined(VQ7_IA32)
UINT8 bios0x18_30(UINT8 rate, UINT8 scrn)
{
    // Accepts rates 08h to 0Fh, and in scrn only bits 0, 1, 4 and 5. The row code 3 does not
    // exist, and row code 2 (30 rows) requires the 480-line screen, bits 4 and 5 both set. A
    // rejected call returns 0 before anything has changed.
    if ((rate & 0xF8) != 0x08 || (scrn & ~0x33) || (scrn & 3) == 3 ||
        ((scrn & 0x30) != 0x30 && (scrn & 0x02))) {
        return 0;
    }
    UINT c;
    UINT master;
    UINT slave;
    if ((scrn & 0x30) != 0x30) {
        if (rate & 0x04) {
            c = (scrn & 3) + 2;
            slave = 4;
            master = 2;
        } else if (mem[0x054C] & 0x40) {
            c = (scrn & 3) + 2;
            slave = 2;
            master = 1;
        } else {
            c = scrn & 3;
            slave = 0;
            master = 0;
        }
        // The 80-word form is kept if it was already in use and the full screen is asked for. In
        // the other cases the extended graphics have to go off with it.
        if ((scrn & 0x20) && (mem[0x054D] & 0x04)) {
            slave++;
        } else {
            gdc_analogext(FALSE);
            mem[0x054D] &= ~0x80;
        }
        if (queued()) {
            biosioemu_enq8(0x6A, 0x68);
        } else {
            gdc.analog &= ~(1 << GDCANALOG_256E);
        }
    } else {
        gdc_analogext(TRUE);
        mem[0x054D] |= 0x80;
        gdc.analog |= 1 << GDCANALOG_256E;
        // The row code counts on from the first 480-line entry: scrn 31h takes master set 4 and
        // CRT entry 5, with 19 lines per row and 25 rows.
        master = 3 + (scrn & 3);
        c = (scrn & 3) + 4;
        slave = 1;  // the 80-column 480-line form
    }
    if (rate & 0x04) {
        gdc.display |= 0x80;
    } else {
        gdc.display &= ~0x80;
    }
    UINT8 *m = gdc.m.para;
    std::memcpy(m + GDC_SYNC, gdcmastersync[master], 8);
    m[GDC_CSRFORM] = crtdata[c].raster;
    // Same encoding as the cursor table: a last line of 0Fh gives 7Bh.
    m[GDC_CSRFORM + 2] = (UINT8)(crtdata[c].raster * 8 + 3);
    m[GDC_CSRFORM + 1] = 0;
    std::memset(m + GDC_SCROLL, 0, 4);
    m[GDC_PITCH] = 80;
    setcrt(crtdata[c]);
    crtc.reg.sur = 1;
    crtc.reg.sdr = 0;
    UINT8 *s = gdc.s.para;
    std::memset(s + GDC_SCROLL, 0, 4);
    std::memcpy(s + GDC_SYNC, gdcslavesync[slave], 8);
    slavepitch((slave & 1) != 0);
    // Mode 1 shows the lower half, which starts at 200 * 40 = 1F40h words, the offset csrw adds
    // when drawing there.
    if ((scrn & 0x30) == 0x10) {
        storele16(s + GDC_SCROLL, 0x1F40);
    }
    if (!(scrn & 0x20) && (mem[0x054C] & 0x40)) {
        gdc.mode1 |= 0x10;
        s[GDC_CSRFORM] = 1;
    } else {
        gdc.mode1 &= ~0x10;
        s[GDC_CSRFORM] = 0;
    }
    if (queued()) {
        biosioemu_enq8(0x6A, (UINT8)(0x40 + (gdc.display & 1)));
        biosioemu_enq8(0x6A, (UINT8)(0x82 + (gdc.clock & 1)));
        biosioemu_enq8(0x62, 0x0C);
    } else {
        screenupdate();
        gdcs.grphdisp |= GDCSCRN_EXT;
        gdcs.textdisp = (UINT8)((gdcs.textdisp & ~GDCSCRN_ENABLE) | GDCSCRN_EXT);
    }
    gdcs.textdisp |= GDCSCRN_ALLDRAW2;
    gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
    // Row code in bits 0 and 4, with bit 0 inverted: code 0 stores 01h, 1 stores 00h and 2 stores
    // 11h. Function 31h undoes this, so both must change together.
    mem[0x053C] = (UINT8)((mem[0x053C] & 0xEE) + ((scrn & 0x01) ? 0 : 0x01) + ((scrn & 0x02) ? 0x10 : 0));
    mem[0x0597] = (UINT8)((mem[0x0597] & 0xFC) + ((scrn >> 4) & 3));
    return 5;
}
#endif

void bios0x18_40(void)
{
    grphdisp(TRUE);
}

void bios0x18_41(void)
{
    grphdisp(FALSE);
}

void bios0x18_42(UINT8 mode)
{
    gdc_forceready(GDCWORK_MASTER);
    gdc_forceready(GDCWORK_SLAVE);
    const UINT8 crtmode = modenum[mode >> 6];
    BOOL done = FALSE;
#if defined(VQ7_IA32)
    // Switching to or from the 480-line mode needs new sync values for both controllers, so it is
    // handed to bios0x18_30 with 25 rows.
    if ((mem[0x0597] & 0x80) && (crtmode == 3 || (mem[0x0597] & 3) == 3)) {
        bios0x18_30((UINT8)(0x08 + ((gdc.display & 0x10) ? 0x04 : 0)), (UINT8)(crtmode * 16 + 1));
        done = TRUE;
    }
#endif
    if (!done) {
        const UINT8 d = mem[0x054D];
        UINT8 *s = gdc.s.para;
        std::memset(s + GDC_SCROLL, 0, 4);
        BOOL allplanes = FALSE;
        if (crtmode == 2) {
            // Bit 5 allows the 80-word form and bit 2 says that it is in use. The sync set is
            // loaded just when the two differ from what the mode needs, and the XOR then flips bit
            // 2 to match.
            if ((d & 0x24) == 0x20) {
                gdc.clock |= 0x03;
                static const UINT8 wide[8] = {0x02, 0x4E, 0x07, 0x25, 0x87, 0x07, 0x90, 0x65};
                std::memcpy(s + GDC_SYNC, wide, 8);
                s[GDC_PITCH] = 80;
                mem[0x054D] = (UINT8)((d ^ 0x04) | 0x08);
                gdcs.grphdisp |= GDCSCRN_EXT;
            }
            if (mem[0x054D] & 0x04) {
                s[GDC_SCROLL + 3] = 0x40;
            }
        } else {
            if ((d & 0x24) == 0x24) {
                gdc.clock &= ~0x03;
                UINT entry = 0;
                if (gdc.display & 0x10) {
                    entry = 4;
                } else if (mem[0x054C] & 0x40) {
                    entry = 2;
                }
                std::memcpy(s + GDC_SYNC, gdcslavesync[entry], 8);
                s[GDC_PITCH] = 40;
                mem[0x054D] = (UINT8)((d ^ 0x04) | 0x08);
                gdcs.grphdisp |= GDCSCRN_EXT;
            }
            // Mode 1 displays the lower half of the plane, as in bios0x18_30.
            if (crtmode & 1) {
                storele16(s + GDC_SCROLL, 0x1F40);
            }
            if (mem[0x054D] & 0x04) {
                s[GDC_SCROLL + 3] = 0x40;
            }
            allplanes = (mem[0x054C] & 0x40) != 0;
        }
        grphmode(crtmode, allplanes);
    }
    // Page and bank selection does not apply to the 480-line mode. Bit 4 of the argument is the
    // page to show, and bit 5 sets the two mode registers, whose second one is also copied to
    // gdcs.
    if (crtmode != 3) {
        gdcs.disp = (mode >> 4) & 1;
        UINT8 value;
        if (mode & 0x20) {
            gdc.mode1 |= 0x02;
            gdc.mode2 |= 0x04;
            value = 3;
        } else {
            gdc.mode1 &= ~0x02;
            gdc.mode2 &= ~0x04;
            value = 2;
        }
        if (queued()) {
            biosioemu_enq8(0x68, value);
        }
        gdcs.mode2 = gdc.mode2;
        gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        screenupdate();
    }
}

void bios0x18(void)
{
    switch (CPU_AH) {
    case 0x00:
        if (!readkey(TRUE)) {
            CPU_IP -= 1;  // the trap repeats until a key arrives
            CPU_REMAINCLOCK = -1;
        }
        break;
    case 0x01:
        // BH reports whether a key was waiting, here without removing it; function 05h does the
        // same and takes the key out.
        CPU_BH = readkey(FALSE) ? 1 : 0;
        break;
    case 0x02:
        CPU_AL = mem[0x053A];
        break;
    case 0x03:
        keyinit();
        break;
    case 0x04:
        // One of 16 bytes of key states, as kept by bios0x09; the mask holds the index inside that
        // table.
        CPU_AH = mem[0x052A + (CPU_AL & 0x0F)];
        break;
    case 0x05:
        CPU_BH = readkey(TRUE) ? 1 : 0;
        break;
    case 0x0A:
        bios0x18_0a(CPU_AL);
        break;
    case 0x0B:
        CPU_AL = mem[0x053C];
        break;
    case 0x0C:
        textdisp(TRUE);
        break;
    case 0x0D:
        textdisp(FALSE);
        break;
    case 0x0E:
        singlearea();
        break;
    case 0x0F:
        multiarea();
        break;
    case 0x10:
        gdc_forceready(GDCWORK_MASTER);
        bios0x18_10(CPU_AL & 1);
        break;
    case 0x11:
        cursorform(TRUE);
        break;
    case 0x12:
        cursorform(FALSE);
        break;
    case 0x13:
        cursorpos();
        break;
    case 0x14:
        bios0x18_14(CPU_BX, CPU_CX, CPU_DX);
        break;
    case 0x16:
        bios0x18_16(CPU_DL, CPU_DH);
        break;
    case 0x17:
        // Set/reset commands of the parallel port: 06h clears bit 3 of port C, and 07h in the next
        // function sets it.
        iocore_out8(0x37, 0x06);
        break;
    case 0x18:
        iocore_out8(0x37, 0x07);
        break;
    case 0x1A:
        userchar();
        break;
    case 0x1B:
        kcgmode();
        break;
#if defined(VQ7_IA32)
    case 0x30:
        if (mem[0x0597] & 0x80) {
            gdc_forceready(GDCWORK_MASTER);
            gdc_forceready(GDCWORK_SLAVE);
            const UINT8 r = bios0x18_30(CPU_AL, CPU_BH);
            CPU_AH = r;
            // Success is AH 5 with AL and BH 0; a rejected mode gives AH 0 with AL and BH 1. When
            // bit 7 of 0597h is clear, the registers come back unchanged.
            CPU_AL = CPU_BH = (r == 5) ? 0 : 1;
        }
        break;
    case 0x31:
        if (mem[0x0597] & 0x80) {
            CPU_AL = (UINT8)(0x08 + ((gdc.display & 0x10) ? 0x04 : 0));
            CPU_BH = (UINT8)(((mem[0x0597] & 0x03) << 4) + ((mem[0x053C] & 0x01) ? 0 : 0x01) +
                             ((mem[0x053C] & 0x10) ? 0x02 : 0));
        }
        break;
#endif
    case 0x40:
        bios0x18_40();
        break;
    case 0x41:
        bios0x18_41();
        break;
    case 0x42:
        bios0x18_42(CPU_CH);
        break;
    case 0x43:
        palette();
        break;
    case 0x45:
        bitimage();
        break;
    case 0x47:
    case 0x48:
        figure();
        break;
    case 0x49:
        character();
        break;
    case 0x4A:
        drawmode();
        break;
#if defined(VQ7_IA32)
    case 0x4D:
        analog256();
        break;
#endif
    default:
        break;
    }
}
