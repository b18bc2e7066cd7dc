// The GDC pair: FIFOs, command engine, status, mode flip-flops and pages.
#include "io/gdc.h"

#include <array>
#include <cstring>

#include "cpucore.h"
#include "io/crtc.h"
#include "io/gdc_sub.h"
#include "io/iocore.h"
#include "nevent.h"
#include "pccore.h"
#include "vram/le.h"
#include "vram/vram.h"

// Emulates two display controllers, a master and a slave, behind I/O ports 60h-6Eh and A0h-AEh.
// Port writes put parameter bytes and command words into a 32-entry FIFO per controller. gdc_work
// drains it, letting each command set where the following parameters land in the para array and
// how many are accepted. Changed parameters and mode bits raise flags in gdcs and
// pcstat.screenupdate so the screen is redrawn, while page and colour modes are also pushed into
// vramop. gdc_reset must run before the ports are used, because it clears both state blocks and
// loads the defaults.
_GDC gdc;
_GDCS gdcs;

// Builds the table gdc_command looks up: position in para, number of parameter bytes accepted,
// then number of bytes the host can read back. Commands not listed keep an all-zero row, so
// parameters sent after them are dropped.
static constexpr std::array<GDCCMD, 256> gdc_makecmd() {
    std::array<GDCCMD, 256> t{};
    t[CMD_SYNC_OFF] = {0, 8, 0, 1};
    t[CMD_SYNC_ON] = {0, 8, 0, 1};
    t[CMD_ZOOM] = {8, 1, 0, 1};
    t[CMD_PITCH] = {28, 1, 0, 1};
    t[CMD_CSRW] = {43, 3, 0, 1};
    t[CMD_MASK] = {46, 2, 0, 0};
    t[CMD_CSRFORM] = {9, 3, 0, 1};
    t[CMD_VECTW] = {32, 11, 0, 0};
    for (int n = 0; n < 16; n++) {
        // A scroll command can start at any of the 16 bytes, and its count shrinks to match, so
        // the last byte is position 27 in each case. With n = 8 it starts at 20 and takes 8 bytes,
        // 20 to 27.
        t[CMD_SCROLL + n] = {(UINT8)(12 + n), (UINT8)(16 - n), 0, 1};
    }
    t[CMD_LPEN] = {29, 0, 3, 0};
    t[CMD_CSRR] = {48, 0, 5, 0};
    return t;
}

const std::array<GDCCMD, 256> gdc_cmd = gdc_makecmd();

// Flags OR-ed into the layer byte when a parameter at a position changes.
static constexpr std::array<std::array<UINT8, 56>, 2> gdc_makedirty() {
    // Row 0 is the master and row 1 the slave. Positions left at zero can change without
    // requesting a redraw, and the later assignments override what the loops stored.
    std::array<std::array<UINT8, 56>, 2> t{};
    for (int id = 0; id < 2; id++) {
        for (int pos = 1; pos <= 7; pos++) {
            t[id][pos] = 0x40;
        }
        for (int pos = 12; pos <= 27; pos++) {
            t[id][pos] = 0x0c;
        }
    }
    t[1][6] = t[1][7] = 0x4c;
    t[0][9] = 0x4c;
    t[0][10] = t[0][11] = 0x40;
    t[1][8] = t[1][9] = 0x0c;
    t[1][28] = 0x0c;
    t[0][43] = t[0][44] = t[0][45] = 0x40;
    return t;
}

const std::array<std::array<UINT8, 56>, 2> gdc_dirtyflag = gdc_makedirty();

static const UINT8 defsyncm15[8] = {0x10, 0x4e, 0x07, 0x25, 0x0d, 0x0f, 0xc8, 0x94};
static const UINT8 defsyncs15[8] = {0x06, 0x26, 0x03, 0x11, 0x86, 0x0f, 0xc8, 0x94};
static const UINT8 defsyncm24[8] = {0x10, 0x4e, 0x07, 0x25, 0x07, 0x07, 0x90, 0x65};
static const UINT8 defsyncs24[8] = {0x06, 0x26, 0x03, 0x11, 0x83, 0x07, 0x90, 0x65};
// Loaded by gdc_vectreset over the parameters that follow the first VECTW byte.
static const UINT8 defvect[10] = {0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0xff, 0xff, 0xff, 0xff};

// Changes mode bits in vramop.operate and passes the result to memm_vram, so the memory handlers
// follow the new mode. A change to operate without that call would leave the two out of step.
static inline void gdc_setvram(UINT32 bits, BOOL on) {
    if (on) {
        vramop.operate |= bits;
    } else {
        vramop.operate &= ~bits;
    }
    memm_vram(vramop.operate);
}

// ---- command engine

static void gdc_draw(_GDCDATA *item, UINT8 cmd) {
    // vect points straight into para, so the drawing calls must finish before gdc_vectreset
    // overwrites those bytes.
    const UINT8 *para = item->para;
    const UINT32 csrw = le32_load(para + GDC_CSRW);
    const UINT8 mode = para[GDC_WRITE];
    const GDCVECT *vect = reinterpret_cast<const GDCVECT *>(para + GDC_VECTW);
    UINT16 pat;
    if (cmd == CMD_VECTE) {
        pat = le16_load(para + GDC_TEXTW);
    } else {
        // The text command has no 16-bit pattern of its own here, so the last of its eight pattern
        // bytes is doubled: 81h becomes 8181h.
        pat = (UINT16)(para[GDC_TEXTW + 7] * 0x101);
    }
    // The figure bits are tested independently, so one command can draw several figures. A single
    // point is drawn only when all four bits are clear.
    if (!(para[GDC_VECTW] & 0x78)) {
        gdcsub_vectp(csrw, vect, pat, mode);
    }
    if (para[GDC_VECTW] & 0x08) {
        gdcsub_vectl(csrw, vect, pat, mode);
    }
    if (para[GDC_VECTW] & 0x10) {
        if (cmd == CMD_VECTE) {
            gdcsub_vectt(csrw, vect, pat, mode);
        } else {
            gdcsub_text(csrw, vect, para + GDC_TEXTW, mode);
        }
    }
    if (para[GDC_VECTW] & 0x20) {
        gdcsub_vectc(csrw, vect, pat, mode);
    }
    if (para[GDC_VECTW] & 0x40) {
        gdcsub_vectr(csrw, vect, pat, mode);
    }
    // Drawing uses up the vector parameters: all but the first VECTW byte return to their
    // defaults, so the next figure starts from known values.
    gdc_vectreset(item);
}

// Runs one command byte. It sets ptr, rcv and snd, which decide where later parameter bytes go,
// how many are taken and how many can be read. Any parameters still awaited by the previous
// command are abandoned.
static void gdc_command(int id, _GDCDATA *item, UINT8 *dispflag, UINT8 cmd) {
    item->cmd = cmd;
    item->paracb = 0;
    if ((cmd & 0x60) == 0x20) {
        // WDAT, DMAW, RDAT, DMAR: data bytes follow
        item->para[GDC_WRITE] = cmd;
        item->ptr = GDC_CODE;
        item->snd = 0;
        // Bits 3 and 4 choose the operand size: 20h waits for two bytes, 30h for one and 28h for
        // none. Setting paracb makes gdc_oa0 process each byte as it is written instead of leaving
        // it queued.
        switch ((cmd >> 3) & 3) {
        case 0:
            item->rcv = 2;
            item->paracb = 1;
            break;
        case 1:
            item->rcv = 0;
            break;
        default:
            item->rcv = 1;
            item->paracb = 1;
            break;
        }
        return;
    }
    // These cases do not return, so a command that switches the display on or off still gets its
    // parameter setup from the table below.
    switch (cmd) {
    case 0x05:
    case 0x0c:
    case 0x0e:
        *dispflag &= ~GDCSCRN_ENABLE;
        pcstat.screenupdate |= 2;
        break;
    case 0x0d:
    case 0x0f:
    case CMD_START:
        *dispflag |= GDCSCRN_ENABLE | GDCSCRN_ALLDRAW2;
        pcstat.screenupdate |= 2;
        break;
    case CMD_TEXTE:
    case CMD_VECTE:
        // Only the slave draws. It uses the parameters already in para, since none follow these
        // commands before drawing starts.
        if (id == GDCWORK_SLAVE) {
            gdc_draw(item, cmd);
        }
        break;
    }
    const GDCCMD &row = gdc_cmd[cmd];
    item->ptr = row.pos;
    item->rcv = row.outdatas;
    item->snd = row.indatas;
    // The cursor read-back is a snapshot of the CSRW parameters, limited to 18 address bits and
    // padded with two zero bytes. Parameters 34h 12h 07h read back as 34h 12h 03h 00h 00h.
    if (row.pos == GDC_CSRR && row.indatas) {
        item->para[GDC_CSRR + 0] = item->para[GDC_CSRW + 0];
        item->para[GDC_CSRR + 1] = item->para[GDC_CSRW + 1];
        item->para[GDC_CSRR + 2] = item->para[GDC_CSRW + 2] & 3;
        item->para[GDC_CSRR + 3] = 0;
        item->para[GDC_CSRR + 4] = 0;
    }
}

// Drains the whole FIFO in order. Bit 8 of an entry separates a command from a parameter, and the
// ptr and rcv state survives between calls, so a command's parameters may arrive over several
// drains.
void gdc_work(int id) {
    _GDCDATA *item = id ? &gdc.s : &gdc.m;
    UINT8 *dispflag = id ? &gdcs.grphdisp : &gdcs.textdisp;
    // the count may come from a saved state
    const UINT cnt = (item->cnt < 32) ? item->cnt : 32;
    for (UINT i = 0; i < cnt; i++) {
        const UINT16 data = item->fifo[i];
        const UINT8 byte = (UINT8)data;
        if (data & 0x100) {
            gdc_command(id, item, dispflag, byte);
            continue;
        }
        // Parameters beyond the number the command accepts are discarded without moving ptr.
        if (!item->rcv) {
            continue;
        }
        const UINT8 pos = item->ptr;
        // The redraw flag is raised only when the value really changes, so programs that rewrite
        // the same settings cost no redraw. The GDC_TERMDATA test keeps positions past the display
        // parameters out of the flag table.
        if (item->para[pos] != byte) {
            item->para[pos] = byte;
            if (pos < GDC_TERMDATA) {
                *dispflag |= gdc_dirtyflag[id ? 1 : 0][pos];
            }
        }
        item->ptr++;
        item->rcv--;
        // Once the last operand byte of a slave write command is in, the write is carried out. The
        // mask accepts 20h-3Fh with bit 2 clear, which leaves out the DMA forms and the read
        // commands.
        if (!item->rcv && id == GDCWORK_SLAVE && (item->cmd & 0xe4) == 0x20) {
            gdcsub_write();
            item->paracb = 0;
        }
    }
    item->cnt = 0;
}

// Finishes queued work, then cancels any awaited parameters and unread results. Draining must come
// first, since queued bytes would otherwise be dropped once rcv is zero.
void gdc_forceready(int id) {
    _GDCDATA *item = id ? &gdc.s : &gdc.m;
    if (item->cnt) {
        gdc_work(id);
    }
    item->rcv = 0;
    item->snd = 0;
}

void gdc_vectreset(_GDCDATA *item) {
    std::memcpy(item->para + GDC_VECTW + 1, defvect, sizeof(defvect));
}

static void gdc_queue(_GDCDATA *item, UINT16 data) {
    // A word arriving while 32 are waiting is dropped, which keeps the index inside the FIFO.
    if (item->cnt < 32) {
        item->fifo[item->cnt++] = data;
    }
}

// ---- status

#if defined(VQ7_I286)
// A status poll loop (IN AL,imm8 / AND or TEST AL,20h / Jcc back) that waits
// for the vertical-sync bit: end the slice instead of spinning through it.
static void gdc_skippoll(void) {
    UINT32 addr = CPU_INPADRS;
    // Zero means there is no code address to inspect, and with four clocks or fewer left there is
    // nothing worth skipping.
    if (!addr || CPU_REMAINCLOCK <= 4) {
        return;
    }
    // Little-endian bytes 74h FAh, a JZ going back 6 bytes: over itself, the two-byte test and the
    // two-byte IN.
    UINT16 branch = 0xfa74;
    for (;;) {
        if (addr + 1 >= MEMORY_SIZE) {
            return;
        }
        const UINT16 w = le16_load(mem + addr);
        // Steps over delay instructions between IN and the test: OUT 5Fh,AL (E6 5F) and JMP to the
        // next instruction (EB 00). Each adds two bytes to the loop, so the expected displacement
        // drops by 2, from FAh to F8h after one.
        if (w != 0x5fe6 && w != 0x00eb) {
            break;
        }
        addr += 2;
        branch -= 0x200;
    }
    if (addr + 3 >= MEMORY_SIZE) {
        return;
    }
    const UINT16 test = le16_load(mem + addr);
    // The two accepted forms are AND AL,20h and TEST AL,20h.
    if (test != 0x2024 && test != 0x20a8) {
        return;
    }
    const UINT16 jcc = le16_load(mem + addr + 2);
    // JZ loops while the bit is clear and JNZ, one opcode higher, while it is set. The slice ends
    // only if the current vsync state would keep the loop going; otherwise the program is about to
    // leave it.
    if ((jcc == branch && !gdc.vsync) || (jcc == (UINT16)(branch + 1) && gdc.vsync)) {
        CPU_REMAINCLOCK = -1;
    }
}
#endif

// Builds the status byte and, as a side effect, drains the FIFO. The full and empty bits describe
// the queue before the drain: with three bytes waiting, the first read reports neither, and the
// next reports empty.
static UINT8 gdc_status(int id) {
    _GDCDATA *item = id ? &gdc.s : &gdc.m;
    UINT8 ret = (UINT8)(gdc.vsync | 0x80);
    if (id) {
        ret |= gdc.s_drawing;
    }
    const SINT32 remain = nevent_getremain(NEVENT_FLAMES);
    // The horizontal blanking bit comes from the time left to the frame event, taken modulo one
    // raster. With rasterclock 100 and hsyncclock 20, 315 clocks left gives 15, so the bit is set.
    // A zero rasterclock must be excluded before the modulo.
    if (remain >= 0 && gdc.rasterclock && ((UINT32)remain % gdc.rasterclock) < gdc.hsyncclock) {
        ret |= 0x40;
    }
    if (item->snd) {
        ret |= 0x01;
    }
    if (item->cnt >= 32) {
        ret |= 0x02;
        gdc_work(id);
    } else if (item->cnt) {
        gdc_work(id);
    } else {
        ret |= 0x04;
    }
#if defined(VQ7_I286)
    gdc_skippoll();
#endif
    // If the frame event falls due at a point in the slice already passed, gdc.vsync has not been
    // updated yet, so the bit is inverted here. This must follow gdc_skippoll, which changes
    // CPU_REMAINCLOCK and so makes an event due within the slice count as passed.
    if (g_nevent.item[NEVENT_FLAMES].clock < CPU_BASECLOCK - CPU_REMAINCLOCK) {
        ret ^= 0x20;
    }
    return ret;
}

// Hands out the result bytes set up by the last command, one per read, and FFh once they are used
// up.
static UINT8 gdc_readdata(_GDCDATA *item) {
    if (!item->snd) {
        return 0xff;
    }
    item->snd--;
    return item->para[item->ptr++];
}

// ---- master ports

void gdc_o60(UINT port, UINT8 dat) {
    gdc_queue(&gdc.m, dat);
}

void gdc_o62(UINT port, UINT8 dat) {
    gdc_queue(&gdc.m, (UINT16)(0x100 | dat));
    gdc_work(GDCWORK_MASTER);
}

// The value written is ignored; any write sets the flag.
void gdc_o64(UINT port, UINT8 dat) {
    gdc.vsyncint = 1;
}

void gdc_restorekacmode(void) {
    // bitac is zero only when mode1 bit 5 is set and the uPD72020 option is off. A redraw is
    // requested only if the result differs from the current value.
    const UINT8 bitac = (vq7cfg.uPD72020 || !(gdc.mode1 & 0x20)) ? 0xff : 0x00;
    if (gdc.bitac != bitac) {
        gdc.bitac = bitac;
        gdcs.textdisp |= GDCSCRN_ALLDRAW2;
    }
}

// Sets or clears one mode1 bit: bits 3-1 of the value pick it and bit 0 is its new state. Writing
// 0Bh picks bit 5 and sets it, which then goes through gdc_restorekacmode. Values of 10h and above
// are ignored.
void gdc_o68(UINT port, UINT8 dat) {
    if (dat & 0xf0) {
        return;
    }
    const UINT n = (dat >> 1) & 7;
    if (dat & 1) {
        gdc.mode1 |= (UINT8)(1 << n);
    } else {
        gdc.mode1 &= (UINT8)~(1 << n);
    }
    switch (n) {
    case 0:
    case 2:
    case 4:
        gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        break;
    case 1:
        gdcs.grphdisp |= GDCSCRN_ALLDRAW2;
        gdcs.palchange = 1;
        break;
    case 3:
        gdcs.textdisp |= GDCSCRN_ALLDRAW2;
        break;
    case 5:
        gdc_restorekacmode();
        break;
    case 7:
        pcstat.screenupdate |= 2;
        break;
    }
    gdcs.msw_accessable = gdc.mode1 & 0x40;
}

// Keeps the 256-colour flag in gdc.analog and the VGA bit in vramop in step, so both should be
// changed through here.
void gdc_analogext(BOOL extend) {
    if (extend) {
        gdc.analog |= (1 << GDCANALOG_256);
    } else {
        gdc.analog &= ~(1 << GDCANALOG_256);
    }
    gdcs.palchange = 1;
    gdcs.grphdisp |= GDCSCRN_EXT | GDCSCRN_ALLDRAW2;
    gdc_setvram(1 << VOPBIT_VGA, extend);
}

void gdc_o6a(UINT port, UINT8 dat) {
    // Values 0-7 use the same bit-select form as gdc_o68, on mode2 bits 0-3. A write that changes
    // nothing returns early, without side effects.
    if (dat < 8) {
        const UINT n = (dat >> 1) & 3;
        const UINT8 bit = (UINT8)(1 << n);
        const BOOL on = dat & 1;
        if (((gdc.mode2 & bit) != 0) == (on != 0)) {
            return;
        }
        gdc.mode2 ^= bit;
        if (n == 0) {
            if (gdc.display & (1 << GDCDISP_ANALOG)) {
                if (on) {
                    gdc.analog |= (1 << GDCANALOG_16);
                } else {
                    gdc.analog &= ~(1 << GDCANALOG_16);
                }
                gdcs.palchange = 1;
                gdc_setvram(1 << VOPBIT_ANALOG, on);
            }
        } else if (n == 2) {
            // The EGC bit follows mode2 bit 2 only while bit 3 is already set and the chip is type
            // 3. Writing 07h and then 05h therefore turns it on.
            if ((gdc.mode2 & 0x08) && grcg.chip == 3) {
                gdc_setvram(1 << VOPBIT_EGC, on);
            }
        }
        gdcs.mode2 = gdc.mode2;
        return;
    }
    switch (dat) {
#if defined(VQ7_IA32)
    case 0x20:
    case 0x21:
        if (gdc.mode2 & 0x08) {
            gdc_analogext(dat & 1);
        }
        break;
    case 0x68:
        gdc.analog &= ~(1 << GDCANALOG_256E);
        break;
    case 0x69:
        gdc.analog |= (1 << GDCANALOG_256E);
        break;
#endif
    case 0x40:
    case 0x80:
        gdc.display &= ~(1 << GDCDISP_PLAZMA);
        gdcs.textdisp |= GDCSCRN_EXT;
        break;
    case 0x41:
    case 0x81:
        gdc.display |= (1 << GDCDISP_PLAZMA);
        gdcs.textdisp |= GDCSCRN_EXT;
        break;
    case 0x82:
    case 0x83:
        gdc.clock = (UINT8)((gdc.clock & ~1) | (dat & 1));
        gdcs.grphdisp |= GDCSCRN_EXT;
        break;
    case 0x84:
    case 0x85:
        gdc.clock = (UINT8)((gdc.clock & ~2) | ((dat & 1) << 1));
        gdcs.grphdisp |= GDCSCRN_EXT;
        break;
    }
}

void gdc_o6e(UINT port, UINT8 dat) {
    if (dat > 1) {
        return;
    }
    // Only bit 0 is replaced, so bit 1, set by the 15 kHz branch of gdc_biosreset, survives.
    gdc.crt15khz = (UINT8)((gdc.crt15khz & ~1) | dat);
    gdcs.textdisp |= GDCSCRN_ALLDRAW2;
}

UINT8 gdc_i60(UINT port) {
    return gdc_status(GDCWORK_MASTER);
}

UINT8 gdc_i62(UINT port) {
    return gdc_readdata(&gdc.m);
}

UINT8 gdc_i68(UINT port) {
    return gdc.mode1;
}

UINT8 gdc_i6a(UINT port) {
    return gdc.mode2;
}

// ---- slave ports

void gdc_oa0(UINT port, UINT8 dat) {
    gdc_queue(&gdc.s, dat);
    // While a write command waits for operands, each byte is processed at once so the drawing
    // happens without a further command or status read.
    if (gdc.s.paracb) {
        gdc_work(GDCWORK_SLAVE);
    }
}

void gdc_oa2(UINT port, UINT8 dat) {
    gdc_queue(&gdc.s, (UINT16)(0x100 | dat));
    gdc_work(GDCWORK_SLAVE);
}

void gdc_oa4(UINT port, UINT8 dat) {
    const UINT8 page = dat & 1;
    if (gdcs.disp != page) {
        gdcs.disp = page;
        pcstat.screenupdate |= 2;
    }
}

void gdc_oa6(UINT port, UINT8 dat) {
    const UINT8 page = dat & 1;
    if (gdcs.access != page) {
        gdcs.access = page;
        // The access page changes which memory the CPU reaches, so it goes through vramop; the
        // display page above only needs a screen update.
        gdc_setvram(1 << VOPBIT_ACCESS, page);
    }
}

UINT8 gdc_ia0(UINT port) {
    return gdc_status(GDCWORK_SLAVE);
}

UINT8 gdc_ia2(UINT port) {
    return gdc_readdata(&gdc.s);
}

UINT8 gdc_ia4(UINT port) {
    return gdcs.disp;
}

UINT8 gdc_ia6(UINT port) {
    return gdcs.access;
}

// ---- PC-9821 mode read-back and 31 kHz switch

void gdc_o9a0(UINT port, UINT8 dat) {
    gdc.ff2 = dat;
}

UINT8 gdc_i9a0(UINT port) {
    UINT bit;
    switch (gdc.ff2) {
    case 0:
        return 0xff;
    case 1:
        bit = (gdc.mode1 >> 1) & 1;
        break;
    case 2:
        bit = (gdc.mode1 >> 4) & 1;
        break;
    case 3:
        bit = (gdc.mode1 >> 7) & 1;
        break;
    case 4:
        bit = gdc.mode2 & 1;
        break;
    case 5:
        bit = gdc.display & 1;
        break;
    case 7:
        bit = (gdc.mode2 >> 2) & 1;
        break;
    case 8:
        bit = (gdc.mode2 >> 3) & 1;
        break;
    case 9:
        bit = gdc.clock & 1;
        break;
    case 10:
        bit = (gdc.analog >> GDCANALOG_256) & 1;
        break;
    case 11:
        bit = 1;
        break;
    case 13:
        bit = (gdc.analog >> GDCANALOG_256E) & 1;
        break;
    default:
        bit = 0;
        break;
    }
    return (UINT8)((gdc.clock & 2) | bit);
}

void gdc_o9a8(UINT port, UINT8 dat) {
    // Toggles only when the requested state differs, so a repeated write causes no redraw.
    if (((dat & 1) != 0) != ((gdc.display & (1 << GDCDISP_31)) != 0)) {
        gdc.display ^= (1 << GDCDISP_31);
        gdcs.textdisp |= GDCSCRN_EXT;
    }
}

UINT8 gdc_i9a8(UINT port) {
    return (gdc.display >> GDCDISP_31) & 1;
}

// ---- reset and bind

void gdc_biosreset(void) {
    if (pccore.dipsw[0] & 0x01) {
        std::memcpy(gdc.m.para + GDC_SYNC, defsyncm15, 8);
        std::memcpy(gdc.s.para + GDC_SYNC, defsyncs15, 8);
        gdc.crt15khz = 3;
        gdc.m.para[GDC_CSRFORM + 0] = 0x07;
        gdc.m.para[GDC_CSRFORM + 1] = 0xc0;
        gdc.m.para[GDC_CSRFORM + 2] = 0x3b;
        gdc.mode1 = 0x80;
    } else {
        std::memcpy(gdc.m.para + GDC_SYNC, defsyncm24, 8);
        std::memcpy(gdc.s.para + GDC_SYNC, defsyncs24, 8);
        gdc.m.para[GDC_CSRFORM + 0] = 0x0f;
        gdc.m.para[GDC_CSRFORM + 1] = 0xc0;
        gdc.m.para[GDC_CSRFORM + 2] = 0x7b;
        gdc.s.para[GDC_CSRFORM + 0] = 0x01;
        gdc.mode1 = 0x98;
    }
    // Must come after the sync defaults are copied, because it replaces their first byte for the
    // slave.
    if (pccore.dipsw[0] & 0x80) {
        gdc.s.para[GDC_SYNC] = 0x16;
    }
    gdc_vectreset(&gdc.m);
    gdc_vectreset(&gdc.s);
    // Matches what gdc_restorekacmode would give, since both mode1 defaults have bit 5 clear.
    gdc.bitac = 0xff;
    gdc.m.para[GDC_PITCH] = 80;
    gdc.s.para[GDC_PITCH] = 40;
    gdc.clock = 0;

    // Clears bits 0, 2 and 3 and leaves the others. The matching analog and vramop bits are
    // cleared below, so the flags and the memory mode agree.
    gdc.mode2 &= 0xf2;
    gdcs.mode2 = gdc.mode2;
    gdcs.disp = 0;
    gdcs.access = 0;
    gdc.analog &= ~((1 << GDCANALOG_16) | (1 << GDCANALOG_256));
    vramop.operate &= ~((1 << VOPBIT_ACCESS) | (1 << VOPBIT_EGC) | (1 << VOPBIT_ANALOG) | (1 << VOPBIT_VGA));
    memm_vram(vramop.operate);

    std::memcpy(gdc.degpal, defdegpal, 4);
    if (gdc.display & (1 << GDCDISP_ANALOG)) {
        gdc_setanalogpalall(defanapal);
    }
    // Fills 256 palette entries of four bytes each. The low three bits of n pick which components
    // are lit and the upper five the brightness, with a grey in each first slot. For n = 13, k = 1
    // and i = 5, giving 15, 0, 15; n = 8 gives the grey 4, 4, 4.
    for (UINT n = 0; n < 256; n++) {
        const UINT k = n >> 3;
        const UINT i = n & 7;
        UINT8 *p = gdc.anareg + 48 + n * 4;
        if (!i) {
            const UINT8 c = (UINT8)(k ? (8 * k - 4) : 0);
            p[0] = c;
            p[1] = c;
            p[2] = c;
        } else {
            const UINT8 c = (UINT8)(8 * k + 7);
            p[0] = (i & 4) ? c : 0;
            p[1] = (i & 2) ? c : 0;
            p[2] = (i & 1) ? c : 0;
        }
    }
    gdcs.textdisp = 0x4c;
    gdcs.grphdisp = 0x4c;
    gdcs.palchange = 1;
    pcstat.screenupdate |= 2;
}

void gdc_reset(const VQ7CFG *cfg) {
    std::memset(&gdc, 0, sizeof(gdc));
    std::memset(&gdcs, 0, sizeof(gdcs));
    // Set after the clearing and before gdc_biosreset, which tests the analog flag in gdc.display
    // to decide whether to load the analog palette.
    gdc.display = (pccore.dipsw[0] & 0x04) ? 0x02 : 0x06;
    gdc_biosreset();
}

// Connects the handlers to the ports. Each table index stands for a step of two ports, so entry 4
// of the master table serves 68h, and nullptr marks a port without a handler.
void gdc_bind(void) {
    static const IOOUT gdcmaster_o[8] = {gdc_o60, gdc_o62, gdc_o64, nullptr, gdc_o68, gdc_o6a, nullptr, gdc_o6e};
    static const IOINP gdcmaster_i[8] = {gdc_i60, gdc_i62, nullptr, nullptr, gdc_i68, gdc_i6a, nullptr, nullptr};
    static const IOOUT gdcslave_o[8] = {gdc_oa0, gdc_oa2, gdc_oa4, gdc_oa6, gdc_oa8, gdc_oaa, gdc_oac, gdc_oae};
#if defined(VQ7_IA32)
    static const IOINP gdcslave_i[8] = {gdc_ia0, gdc_ia2, gdc_ia4, gdc_ia6, gdc_ia8, gdc_iaa, gdc_iac, gdc_iae};
#else
    static const IOINP gdcslave_i[8] = {gdc_ia0, gdc_ia2, gdc_ia4, gdc_ia6, nullptr, nullptr, nullptr, nullptr};
#endif
    gdc_updateclock();
#if defined(VQ7_IA32)
    iocore_attachout(0x9a0, gdc_o9a0);
    iocore_attachinp(0x9a0, gdc_i9a0);
    iocore_attachout(0x9a8, gdc_o9a8);
    iocore_attachinp(0x9a8, gdc_i9a8);
#endif
    iocore_attachsysoutex(0x0060, 0x0cf1, gdcmaster_o, 8);
    iocore_attachsysinpex(0x0060, 0x0cf1, gdcmaster_i, 8);
    iocore_attachsysoutex(0x00a0, 0x0cf1, gdcslave_o, 8);
    iocore_attachsysinpex(0x00a0, 0x0cf1, gdcslave_i, 8);
}
