// Key display model: chip hooks, the delay queue and the painter.
#include "generic/keydisp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Tracks which notes sound on each display row and paints them as lit or fading keys on small
// keyboards. FM and PSG register activity becomes note events that pass through a ring queue, so
// they reach the rows some frames late; MIDI messages change the rows at once. keydisp_process
// polls held channels, advances the queue and reports what needs drawing, and keydisp_paint draws
// the rows, ages the fading notes and drops finished ones. All of this shares the global keydisp
// and the tables in s_constData, so keydisp_initialize and keydisp_setpal must run before
// painting, and chips are bound again after each keydisp_reset.
KEYDISP keydisp;

namespace {

// Stands in the ch field of a queue entry to mark a frame boundary, so it must never equal a real
// row number.
constexpr UINT8 MARKER = 0xff;
// Wraps ring positions with a plain AND, which works only while the queue length is a power of
// two.
constexpr UINT QUEUEMASK = KEYDISP_DELAYEVENTS - 1;
static_assert((KEYDISP_DELAYEVENTS & QUEUEMASK) == 0);

// One octave and the last five keys (C to G); set bits key colour.
constexpr UINT8 keybrd1[] = {
    28, 14,
    0xc4, 0x6c, 0x44, 0x60, 0xc4, 0x6c, 0x44, 0x60, 0xc4, 0x6c, 0x44, 0x60, 0xc4, 0x6c, 0x44, 0x60,
    0xc4, 0x6c, 0x44, 0x60, 0xc4, 0x6c, 0x44, 0x60, 0xc4, 0x6c, 0x44, 0x60, 0xc4, 0x6c, 0x44, 0x60,
    0xee, 0xee, 0xee, 0xe0, 0xee, 0xee, 0xee, 0xe0, 0xee, 0xee, 0xee, 0xe0, 0xee, 0xee, 0xee, 0xe0,
    0xee, 0xee, 0xee, 0xe0, 0x00, 0x00, 0x00, 0x00};
constexpr UINT8 keybrd2[] = {
    20, 14,
    0xc4, 0x6c, 0x40, 0xc4, 0x6c, 0x40, 0xc4, 0x6c, 0x40, 0xc4, 0x6c, 0x40,
    0xc4, 0x6c, 0x40, 0xc4, 0x6c, 0x40, 0xc4, 0x6c, 0x40, 0xc4, 0x6c, 0x40,
    0xee, 0xee, 0xe0, 0xee, 0xee, 0xe0, 0xee, 0xee, 0xe0, 0xee, 0xee, 0xe0,
    0xee, 0xee, 0xe0, 0x00, 0x00, 0x00};
constexpr UINT8 keycf[] = {3, 13, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0};
constexpr UINT8 keydga[] = {3, 13, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0};
constexpr UINT8 keyeb[] = {3, 13, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0};
constexpr UINT8 keyblack[] = {3, 8, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0, 0xe0};

// x is the key's pixel offset within its octave; type also selects the colour ramp in pal16 and
// pal32.
struct OCTAVEKEY {
    UINT8 x;
    UINT8 type;     // 0 white, 1 black
    const UINT8 *image;
};
// Indexed by note % 12. White keys are 4 pixels apart with black keys halfway between; entries 4
// and 5 are both white, so no black key separates them.
constexpr OCTAVEKEY octave[12] = {
    {0, 0, keycf},   {2, 1, keyblack},  {4, 0, keydga},  {6, 1, keyblack},
    {8, 0, keyeb},   {12, 0, keycf},    {14, 1, keyblack}, {16, 0, keydga},
    {18, 1, keyblack}, {20, 0, keydga}, {22, 1, keyblack}, {24, 0, keyeb}};

struct NOTEPATTERN {
    UINT16 nPosX;
    UINT8 nType;
    const UINT8 *lpImage;
};

// The ramps are indexed by key type, then by level: level 0 is the key's resting colour, and
// higher levels move towards the hit colour. pattern is indexed by note number.
struct CONSTDATA {
    UINT8 pal8[KEYDISP_PALS];
    UINT16 pal16[2][KEYDISP_LEVEL];
    RGB32 pal32[2][KEYDISP_LEVEL];
    NOTEPATTERN pattern[128];
};
CONSTDATA s_constData;

// ---- rows ------------------------------------------------------------------------------

void clearrows(void)
{
    for (KDCHANNEL &c : keydisp.ch) {
        c.remain = 0;
        // Replaces the flag rather than adding to it: pending note changes are dropped with the
        // notes, and only the keyboard itself has to be drawn again.
        c.flag = 2;
    }
}

// The list holds each note once, newest last. A new note is dropped when the row already holds
// KEYDISP_NOTEMAX notes, while a note already listed can still be struck again. The mask also
// strips the key-on bit that queued events carry.
void keyon(UINT row, UINT8 note)
{
    KDCHANNEL &c = keydisp.ch[row];
    note &= 0x7f;
    UINT i = 0;
    while (i < c.remain && c.k[i] != note) {
        i++;
    }
    if (i < c.remain) {
        // a repeated key-on moves the note to the end
        for (; i + 1 < c.remain; i++) {
            c.k[i] = c.k[i + 1];
            c.r[i] = c.r[i + 1];
        }
    } else if (c.remain < KEYDISP_NOTEMAX) {
        c.remain++;
    } else {
        return;
    }
    c.k[c.remain - 1] = note;
    c.r[c.remain - 1] = KEYDISP_LEVEL_MAX;
    c.flag |= 1;
}

void keyoff(UINT row, UINT8 note)
{
    KDCHANNEL &c = keydisp.ch[row];
    note &= 0x7f;
    for (UINT i = 0; i < c.remain; i++) {
        if (c.k[i] == note) {
            // One below the maximum means released: paintrow keeps a note at the maximum lit and
            // lets lower levels fade. The note stays listed until its fade has been painted.
            c.r[i] = KEYDISP_LEVEL_MAX - 1;
            c.flag |= 1;
            return;
        }
    }
}

// Lowers held notes only; a note already fading keeps its level, so its fade does not start over.
void releaserow(KDCHANNEL &c)
{
    for (UINT i = 0; i < c.remain; i++) {
        if (c.r[i] > KEYDISP_LEVEL_MAX - 1) {
            c.r[i] = KEYDISP_LEVEL_MAX - 1;
            c.flag |= 1;
        }
    }
}

void allkeyoff(void)
{
    for (KDCHANNEL &c : keydisp.ch) {
        releaserow(c);
    }
}

// ---- delay queue -----------------------------------------------------------------------

void carryout(KDDELAYE e)
{
    // Also keeps a marker, or a row outside the array, from indexing keydisp.ch.
    if (e.ch >= KEYDISP_CHMAX) {
        return;
    }
    if (e.key & 0x80) {
        keyon(e.ch, e.key);
    } else {
        keyoff(e.ch, e.key);
    }
}

// Does not check for space. Callers make room first, since an entry added to a full ring would
// overwrite the oldest one.
void append(KDDELAYE e)
{
    KDDELAY &d = keydisp.delay;
    keydisp.delaye[(d.pos + d.rem) & QUEUEMASK] = e;
    d.rem++;
}

// Requires rem > 0; on an empty queue the unsigned count would wrap.
KDDELAYE takehead(void)
{
    KDDELAY &d = keydisp.delay;
    const KDDELAYE e = keydisp.delaye[d.pos];
    d.pos = (d.pos + 1) & QUEUEMASK;
    d.rem--;
    return e;
}

// On a full ring the oldest entry gives way. An event is carried out early rather than lost, since
// a lost key-off would leave its note lit; a marker is counted back into warm so that oneframe
// inserts it again and the delay keeps its length.
void queue(UINT8 row, UINT8 key)
{
    if (keydisp.delay.rem >= KEYDISP_DELAYEVENTS) {
        const KDDELAYE head = takehead();
        if (head.ch == MARKER) {
            keydisp.delay.warm++;
        } else {
            carryout(head);
        }
    }
    append({row, key});
}

void emptyqueue(void)
{
    keydisp.delay.pos = 0;
    keydisp.delay.rem = 0;
}

// Plays one frame: events up to the next marker are carried out, and that marker goes to the back.
// The number of markers in the ring is therefore the delay. With two queued, an event added behind
// them waits while two calls each move one marker, and comes out in the third.
void oneframe(void)
{
    KDDELAY &d = keydisp.delay;
    while (d.warm > 0) {
        d.warm--;
        if (d.rem >= KEYDISP_DELAYEVENTS) {
            const KDDELAYE head = takehead();
            // A marker removed here is not counted back into warm, because the one appended below
            // takes its place; counting it could keep this loop from ending.
            if (head.ch != MARKER) {
                carryout(head);
            }
        }
        append({MARKER, 0});
    }
    while (d.rem > 0) {
        const KDDELAYE e = takehead();
        if (e.ch == MARKER) {
            append(e);
            return;
        }
        carryout(e);
    }
    // Reached only when the queue ran dry without a marker. The new one stops the next call from
    // running straight into events added after this frame.
    append({MARKER, 0});
}

// ---- notes from pitch ------------------------------------------------------------------

UINT8 limitnote(UINT note)
{
    return static_cast<UINT8>(std::min(note, 127u));
}

// f: block above the F-number of fbits bits.
UINT8 fnumbernote(const UINT16 *table, UINT f, UINT fbits)
{
    UINT n = f & ((1u << fbits) - 1);
    UINT oct = ((f >> fbits) & 7) + 2;
    while (n < table[0]) {
        oct--;
        n = (n << 1) & 0xffff;
        // Ends the search for an F-number of 0, which doubling never raises, and keeps oct from
        // wrapping below zero.
        if (n < table[0] && oct == 0) {
            return 0;
        }
    }
    while (n > table[12]) {
        n >>= 1;
        oct++;
    }
    UINT key = 0;
    while (key < 12 && table[key + 1] < n) {
        key++;
    }
    return limitnote(key + 12 * oct);
}

// The counterpart for tone periods: a longer period is a lower note, so the table falls from entry
// 0 to 12 and the comparisons are reversed. With a clock of 3993600 the ends are 490 and 245;
// period 284 needs no shift, lies between entries 9 (291) and 10 (275), and gives 9 + 12 * 5 = 69.
UINT8 tonenote(const UINT16 *table, UINT t)
{
    UINT oct = 5;
    if (t > table[0]) {
        t >>= 1;
        oct = 4;
        while (t > table[0]) {
            if (oct == 0) {
                return 0;
            }
            t >>= 1;
            oct--;
        }
    }
    // A zero period would never leave the doubling loop below, so it is answered here with the
    // highest note.
    if (t == 0) {
        return 127;
    }
    while (t < table[12]) {
        t = (t << 1) & 0xffff;
        oct++;
    }
    UINT key = 0;
    while (key < 12 && table[key + 1] > t) {
        key++;
    }
    return limitnote(key + 12 * oct);
}

UINT16 opnafnumber(const UINT8 *regs, UINT ch)
{
    // Three channels per register bank, the second bank 0x100 higher: channel 4 reads 0x1a1 and
    // 0x1a5. The result has the block in bits 11 to 13, as fnumbernote expects with 11 bits.
    const UINT addr = 0xa0 + (ch % 3) + 0x100 * (ch / 3);
    return static_cast<UINT16>(regs[addr] | ((regs[addr + 4] & 0x3f) << 8));
}

UINT16 opl3fnumber(const UINT8 *regs, UINT ch)
{
    // Nine channels per bank: channel 10 reads 0x1a1 and 0x1b1. The 0x1f mask leaves out the
    // key-on bit 0x20, so the result is a 10-bit F-number with the block above it.
    const UINT addr = 0xa0 + (ch % 9) + 0x100 * (ch / 9);
    return static_cast<UINT16>(regs[addr] | ((regs[addr + 0x10] & 0x1f) << 8));
}

UINT16 psgtone(const UINT8 *regs, UINT j)
{
    return static_cast<UINT16>(regs[j * 2] | ((regs[j * 2 + 1] & 0x0f) << 8));
}

// ---- chips -----------------------------------------------------------------------------

template <typename CTL>
CTL *findctl(CTL *ctl, UINT count, const UINT8 *regs)
{
    for (UINT i = 0; i < count; i++) {
        // A chip is identified by the address of its register array, not its contents, so callers
        // must pass the same pointer they bound.
        if (ctl[i].pcRegister == regs) {
            return &ctl[i];
        }
    }
    return nullptr;
}

void fntable(UINT16 *table, double octaves, UINT clock)
{
    for (int i = 0; i <= 12; i++) {
        // The offset of 9.5 puts each boundary half a semitone below its key, so a slightly
        // detuned pitch still lands on the nearest key. Entry 9 lies half a semitone below the key
        // that is tuned to 440 Hz times a power of two.
        const double f = std::pow(2.0, (i - 9.5) / 12.0 + octaves) * 440.0 * 72.0 / clock;
        table[i] = static_cast<UINT16>(static_cast<UINT32>(f));
    }
}

// Releases the previous note even on a key-on, so a channel never leaves an old key lit. On a
// key-off fnum and note are ignored, and the last note stays stored.
void fmkey(UINT row, FMCHANNEL &c, UINT8 on, UINT16 fnum, UINT8 note)
{
    queue(static_cast<UINT8>(row), c.cLastNote);
    if (on) {
        c.nFNumber = fnum;
        c.cLastNote = note;
        queue(static_cast<UINT8>(row), static_cast<UINT8>(note | 0x80));
    }
    c.cKeyOn = on;
}

// Remembers the period and the note: pollpsg compares against the first, and psgoff must release
// the second even if the tone registers have changed by then.
void psgon(PSGCTL &p, UINT j)
{
    p.cPsgOn |= static_cast<UINT8>(1 << j);
    p.nLastTone[j] = psgtone(p.pcRegister, j);
    p.cLastNote[j] = tonenote(p.wTone, p.nLastTone[j]);
    queue(static_cast<UINT8>(p.cChannelNum + j), static_cast<UINT8>(p.cLastNote[j] | 0x80));
}

void psgoff(PSGCTL &p, UINT j)
{
    p.cPsgOn &= static_cast<UINT8>(~(1 << j));
    queue(static_cast<UINT8>(p.cChannelNum + j), p.cLastNote[j]);
}

// Catches pitch changes on held channels, which bring no key event of their own. A changed
// F-number strikes the key again even when it maps to the same note; only a different note first
// releases the old one.
template <typename CTL>
void pollfm(CTL *ctl, UINT count, UINT16 (*fnumber)(const UINT8 *, UINT), UINT fbits)
{
    for (UINT i = 0; i < count; i++) {
        CTL &k = ctl[i];
        for (UINT ch = 0; ch < k.cFMChannels; ch++) {
            FMCHANNEL &c = k.ch[ch];
            if (c.cKeyOn == 0) {
                continue;
            }
            const UINT16 f = fnumber(k.pcRegister, ch);
            if (f == c.nFNumber) {
                continue;
            }
            c.nFNumber = f;
            const UINT8 note = fnumbernote(k.wFNumber, f, fbits);
            const UINT8 row = static_cast<UINT8>(k.cChannelNum + ch);
            if (note != c.cLastNote) {
                queue(row, c.cLastNote);
                c.cLastNote = note;
            }
            queue(row, static_cast<UINT8>(note | 0x80));
        }
    }
}

void pollpsg(void)
{
    for (UINT i = 0; i < keydisp.psgmax; i++) {
        PSGCTL &p = keydisp.psgctl[i];
        for (UINT j = 0; j < 3; j++) {
            if (!(p.cPsgOn & (1 << j))) {
                continue;
            }
            const UINT16 t = psgtone(p.pcRegister, j);
            if (t == p.nLastTone[j]) {
                continue;
            }
            p.nLastTone[j] = t;
            const UINT8 note = tonenote(p.wTone, t);
            // Unlike pollfm, a period change within the same note queues nothing.
            if (note != p.cLastNote[j]) {
                const UINT8 row = static_cast<UINT8>(p.cChannelNum + j);
                queue(row, p.cLastNote[j]);
                p.cLastNote[j] = note;
                queue(row, static_cast<UINT8>(note | 0x80));
            }
        }
    }
}

// Key writes are ignored outside FM mode, so the stored key states may be stale when it is
// entered. Bindings and note tables stay; a channel shows again from its next key-on.
void clearkeyon(void)
{
    for (OPNACTL &k : keydisp.opnactl) {
        std::memset(k.ch, 0, sizeof(k.ch));
    }
    for (OPL3CTL &k : keydisp.opl3ctl) {
        std::memset(k.ch, 0, sizeof(k.ch));
    }
    for (PSGCTL &p : keydisp.psgctl) {
        p.cPsgOn = 0;
    }
}

void boundchip(void)
{
    // The height depends on the bound chips in FM mode only, so the other modes need no new size.
    if (keydisp.mode == KEYDISP_MODEFM) {
        keydisp.dispflag |= KEYDISP_FLAGSIZING;
    }
}

// The next record of an FM chip takes nChannels rows; octaves places the
// boundary table (F-numbers of 11 or 10 bits).
template <typename CTL, size_t N>
void bindfm(CTL (&ctl)[N], UINT8 &count, const UINT8 *regs, UINT nChannels, UINT clock, double octaves)
{
    // A chip that does not fit, in rows or in records, is left out as a whole. Rows are handed out
    // in binding order: after a six-channel chip and a PSG, the next one starts at row 9.
    if (regs != nullptr && nChannels <= NELEMENTS(ctl[0].ch) && clock != 0 &&
        keydisp.keymax + nChannels <= KEYDISP_CHMAX && count < N) {
        CTL &k = ctl[count++];
        k = CTL();
        k.pcRegister = regs;
        k.cChannelNum = keydisp.keymax;
        k.cFMChannels = static_cast<UINT8>(nChannels);
        fntable(k.wFNumber, octaves, clock);
        keydisp.keymax = static_cast<UINT8>(keydisp.keymax + nChannels);
    }
    boundchip();
}

UINT activerows(void)
{
    switch (keydisp.mode) {
        case KEYDISP_MODEFM:
            return std::min<UINT>(keydisp.keymax, KEYDISP_CHMAX);
        case KEYDISP_MODEMIDI:
            return 16;
        default:
            return 0;
    }
}

// ---- painting --------------------------------------------------------------------------

CMNPAL colour(int bpp, UINT type, UINT level)
{
    CMNPAL c;
    c.pal32.d = 0;
    if (bpp == 16) {
        c.pal16 = s_constData.pal16[type][level];
    } else {
        c.pal32 = s_constData.pal32[type][level];
    }
    return c;
}

CMNPAL colour8(UINT index)
{
    CMNPAL c;
    c.pal32.d = 0;
    c.pal8 = s_constData.pal8[index];
    return c;
}

// Draws one row and ages its notes in the same pass, so the fade advances only by painting. Flag
// bit 2 asks for the keyboard and bit 1 for the notes; a row with neither is left untouched.
bool paintrow(const CMNVRAM *vram, KDCHANNEL &c, int y)
{
    const bool eight = (vram->bpp == 8);
    const CMNPAL bg = eight ? colour8(KEYDISP_PALBG) : colour(vram->bpp, 1, 0);
    bool drawn = false;
    const bool keyboard = (c.flag & 2) != 0;
    if (keyboard) {
        const CMNPAL fg = eight ? colour8(KEYDISP_PALFG) : colour(vram->bpp, 0, 0);
        for (int x = 0; x < 10 * KEYDISP_KEYCX; x += KEYDISP_KEYCX) {
            cmndraw_setpat(vram, keybrd1, 1 + x, y, bg, fg);
        }
        cmndraw_setpat(vram, keybrd2, 1 + 10 * KEYDISP_KEYCX, y, bg, fg);
        drawn = true;
    }
    if (c.flag == 0) {
        return drawn;
    }
    const UINT past = keydisp.framepast;
    bool fading = false;
    UINT kept = 0;
    for (UINT i = 0; i < c.remain; i++) {
        const NOTEPATTERN &p = s_constData.pattern[c.k[i] & 0x7f];
        UINT level = c.r[i];
        const bool was_ended = (level == 0);
        CMNPAL col;
        if (level >= KEYDISP_LEVEL_MAX) {
            level = KEYDISP_LEVEL_MAX;
            col = eight ? colour8(KEYDISP_PALHIT) : colour(vram->bpp, p.nType, level);
        } else {
            // Levels drop by the frames since the last paint: level 10 after 3 frames becomes 7,
            // and after 12 it becomes 0. An 8-bit screen has no ramp, so a released key returns to
            // its resting colour at once.
            if (eight || past >= level) {
                level = 0;
            } else {
                level -= past;
                fading = true;
            }
            if (eight && level == 0) {
                col = colour8(p.nType ? KEYDISP_PALBG : KEYDISP_PALFG);
            } else {
                col = colour(vram->bpp, p.nType, level);
            }
        }
        if (!was_ended || keyboard) {
            cmndraw_setfg(vram, p.lpImage, 1 + p.nPosX, y, col);
            drawn = true;
        }
        // The list is compacted in place; kept never passes i, so no unread entry is overwritten.
        // A note reaching 0 has just been drawn in its resting colour and can be dropped.
        if (level != 0) {
            c.k[kept] = c.k[i];
            c.r[kept] = static_cast<UINT8>(level);
            kept++;
        }
    }
    c.remain = kept;
    // Only fading notes need another paint; a held note stays as drawn until something changes.
    c.flag = fading ? 1 : 0;
    return drawn;
}

}  // namespace

void keydisp_initialize(void)
{
    for (UINT n = 0; n < 128; n++) {
        // Note 61 takes octave entry 1 five octaves across, at x = 2 + 5 * KEYDISP_KEYCX.
        const OCTAVEKEY &k = octave[n % 12];
        s_constData.pattern[n] = {static_cast<UINT16>(k.x + KEYDISP_KEYCX * (n / 12)), k.type, k.image};
    }
    clearrows();
}

// A null callback leaves its table as it was. The 16-bit ramps are converted from the 32-bit ones,
// so cnv16 has an effect only together with get32.
void keydisp_setpal(CMNPALFN *palfn)
{
    if (palfn == nullptr) {
        return;
    }
    if (palfn->get8 != nullptr) {
        for (UINT i = 0; i < KEYDISP_PALS; i++) {
            s_constData.pal8[i] = palfn->get8(palfn, i);
        }
    }
    if (palfn->get32 != nullptr) {
        RGB32 pal[KEYDISP_PALS];
        for (UINT i = 0; i < KEYDISP_PALS; i++) {
            pal[i].d = palfn->get32(palfn, i);
        }
        cmndraw_makegrad(s_constData.pal32[0], KEYDISP_LEVEL, pal[KEYDISP_PALFG], pal[KEYDISP_PALHIT]);
        cmndraw_makegrad(s_constData.pal32[1], KEYDISP_LEVEL, pal[KEYDISP_PALBG], pal[KEYDISP_PALHIT]);
        if (palfn->cnv16 != nullptr) {
            for (UINT t = 0; t < 2; t++) {
                for (UINT i = 0; i < KEYDISP_LEVEL; i++) {
                    s_constData.pal16[t][i] = palfn->cnv16(palfn, s_constData.pal32[t][i]);
                }
            }
        }
    }
    keydisp.dispflag |= KEYDISP_FLAGREDRAW;
}

void keydisp_setmode(UINT8 mode)
{
    // Setting the current mode again only releases held notes; rows, queue and size stay.
    if (mode == keydisp.mode) {
        allkeyoff();
        return;
    }
    keydisp.mode = mode;
    keydisp.dispflag |= KEYDISP_FLAGREDRAW | KEYDISP_FLAGSIZING;
    clearrows();
    if (mode == KEYDISP_MODEFM) {
        // Emptying the queue removes its markers too, so warm is refilled for oneframe to rebuild
        // the delay.
        keydisp.delay.warm = keydisp.delay.warmbase;
        emptyqueue();
        clearkeyon();
    }
}

void keydisp_setdelay(UINT8 frames)
{
    keydisp.delay.warmbase = frames;
    keydisp.delay.warm = frames;
    emptyqueue();
    // Key-offs still waiting were thrown away with the queue, so held notes are released here or
    // they would stay lit.
    allkeyoff();
}

// Unbinds all chips but keeps the mode and the configured delay. The register pointers are dropped
// as well, so nothing is polled until chips are bound again.
void keydisp_reset(void)
{
    keydisp.delay.warm = keydisp.delay.warmbase;
    keydisp.keymax = 0;
    keydisp.opnamax = 0;
    keydisp.psgmax = 0;
    keydisp.opl3max = 0;
    std::memset(keydisp.opnactl, 0, sizeof(keydisp.opnactl));
    std::memset(keydisp.psgctl, 0, sizeof(keydisp.psgctl));
    std::memset(keydisp.opl3ctl, 0, sizeof(keydisp.opl3ctl));
    emptyqueue();
    allkeyoff();
    boundchip();
}

void keydisp_bindopna(const UINT8 *regs, UINT nChannels, UINT nBaseClock)
{
    bindfm(keydisp.opnactl, keydisp.opnamax, regs, nChannels, nBaseClock, 17.0);
}

void keydisp_bindpsg(const UINT8 *regs, UINT nBaseClock)
{
    if (regs != nullptr && nBaseClock != 0 && keydisp.keymax + 3 <= KEYDISP_CHMAX &&
        keydisp.psgmax < NELEMENTS(keydisp.psgctl)) {
        PSGCTL &p = keydisp.psgctl[keydisp.psgmax++];
        p = PSGCTL();
        p.pcRegister = regs;
        p.cChannelNum = keydisp.keymax;
        for (int i = 0; i <= 12; i++) {
            // Boundaries are periods here, so the frequency is in the divisor and the entries fall
            // as i rises.
            const double t = nBaseClock * 0.03125 / (std::pow(2.0, (i - 9.5) / 12.0) * 440.0);
            p.wTone[i] = static_cast<UINT16>(static_cast<UINT32>(t));
        }
        keydisp.keymax = static_cast<UINT8>(keydisp.keymax + 3);
    }
    boundchip();
}

void keydisp_bindopl3(const UINT8 *regs, UINT nChannels, UINT nBaseClock)
{
    bindfm(keydisp.opl3ctl, keydisp.opl3max, regs, nChannels, nBaseClock, 16.0);
}

// The register array must already hold the new pitch, as the note is read from it. The low three
// bits number the channels 0 to 2 and 4 to 6, which are closed up to 0 to 5: data 0xf5 keys on
// channel 4.
void keydisp_opnakeyon(const UINT8 *regs, UINT8 data)
{
    if (keydisp.mode != KEYDISP_MODEFM) {
        return;
    }
    OPNACTL *k = findctl(keydisp.opnactl, keydisp.opnamax, regs);
    UINT ch = data & 7;
    if (k == nullptr || ch == 3 || ch == 7) {
        return;
    }
    if (ch >= 4) {
        ch--;
    }
    if (ch >= k->cFMChannels) {
        return;
    }
    FMCHANNEL &c = k->ch[ch];
    const UINT8 on = data & 0xf0;
    // Compares the whole upper nibble, so a change in which operators are on strikes the key
    // again, while a repeated write does nothing.
    if (on == c.cKeyOn) {
        return;
    }
    const UINT16 f = on ? opnafnumber(regs, ch) : 0;
    fmkey(k->cChannelNum + ch, c, on, f, on ? fnumbernote(k->wFNumber, f, 11) : 0);
}

void keydisp_opl3keyon(const UINT8 *regs, UINT8 channel, UINT8 data)
{
    if (keydisp.mode != KEYDISP_MODEFM) {
        return;
    }
    OPL3CTL *k = findctl(keydisp.opl3ctl, keydisp.opl3max, regs);
    if (k == nullptr || channel >= k->cFMChannels) {
        return;
    }
    FMCHANNEL &c = k->ch[channel];
    // Bit 0x20 alone is the key state; the other bits carry pitch, and changes to them are left to
    // pollfm.
    const UINT8 on = data & 0x20;
    if (on == c.cKeyOn) {
        return;
    }
    const UINT16 f = on ? opl3fnumber(regs, channel) : 0;
    fmkey(k->cChannelNum + channel, c, on, f, on ? fnumbernote(k->wFNumber, f, 10) : 0);
}

// Called after the register was stored, since the values are read from regs. A channel shows while
// its mixer bit is clear (a set bit disables the tone) and its volume register has a bit of 0x1f
// set, so writes to either can start or stop it.
void keydisp_psg(const UINT8 *regs, UINT address)
{
    if (keydisp.mode != KEYDISP_MODEFM) {
        return;
    }
    PSGCTL *p = findctl(keydisp.psgctl, keydisp.psgmax, regs);
    if (p == nullptr) {
        return;
    }
    if (address == 7) {
        const UINT8 mixer = regs[7];
        if (((mixer ^ p->cLastMixer) & 7) == 0) {
            return;
        }
        p->cLastMixer = mixer;
        for (UINT j = 0; j < 3; j++) {
            const UINT8 bit = static_cast<UINT8>(1 << j);
            // each channel follows its own tone-enable bit only
            if (p->cPsgOn & bit) {
                if (mixer & bit) {
                    psgoff(*p, j);
                }
            } else if (!(mixer & bit) && (regs[8 + j] & 0x1f)) {
                psgon(*p, j);
            }
        }
    } else if (address >= 8 && address < 11) {
        const UINT j = address - 8;
        const UINT8 bit = static_cast<UINT8>(1 << j);
        if (regs[address] & 0x1f) {
            if (!(p->cPsgOn & bit) && !(regs[7] & bit)) {
                psgon(*p, j);
            }
        } else if (p->cPsgOn & bit) {
            psgoff(*p, j);
        }
    }
}

void keydisp_midi(const UINT8 *msg)
{
    if (keydisp.mode != KEYDISP_MODEMIDI || msg == nullptr) {
        return;
    }
    if (msg[0] == 0xfe) {
        allkeyoff();
        return;
    }
    const UINT row = msg[0] & 0x0f;
    switch (msg[0] & 0xf0) {
        case 0x90:
            // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
            if (msg[2] & 0x7f) {
                keyon(row, msg[1]);
            } else {
                keyoff(row, msg[1]);
            }
            break;
        case 0x80:
            keyoff(row, msg[1]);
            break;
        case 0xb0:
            // All sound off, reset all controllers and all notes off each release the whole row.
            if (msg[1] == 120 || msg[1] == 121 || msg[1] == 123) {
                releaserow(keydisp.ch[row]);
                keydisp.ch[row].flag |= 1;
            }
            break;
        default:
            break;
    }
}

// Pitch changes are polled once, before the frames run, so they enter the queue ahead of this
// call's markers. The returned flags stay set until keydisp_paint or keydisp_getsize clears them.
UINT8 keydisp_process(UINT8 frames)
{
    if (keydisp.mode == KEYDISP_MODEFM && frames > 0) {
        pollfm(keydisp.opnactl, keydisp.opnamax, opnafnumber, 11);
        pollfm(keydisp.opl3ctl, keydisp.opl3max, opl3fnumber, 10);
        pollpsg();
        for (UINT i = 0; i < frames; i++) {
            oneframe();
        }
    }
    // Stops at 255 instead of wrapping, which would make a long unpainted stretch look short and
    // leave keys half faded.
    keydisp.framepast = static_cast<UINT8>(std::min<UINT>(keydisp.framepast + frames, 255));
    const UINT rows = activerows();
    for (UINT r = 0; r < rows; r++) {
        if (keydisp.ch[r].flag) {
            keydisp.dispflag |= KEYDISP_FLAGDRAW;
            break;
        }
    }
    return keydisp.dispflag;
}

// The extra pixel in the height is the border line above the first row. Asking for the size also
// clears the sizing flag, even with null pointers.
void keydisp_getsize(int *width, int *height)
{
    if (width != nullptr) {
        *width = KEYDISP_WIDTH;
    }
    if (height != nullptr) {
        switch (keydisp.mode) {
            case KEYDISP_MODEFM:
                *height = std::min<int>(keydisp.keymax, KEYDISP_CHMAX) * KEYDISP_KEYCY + 1;
                break;
            case KEYDISP_MODEMIDI:
                *height = 16 * KEYDISP_KEYCY + 1;
                break;
            default:
                *height = 1;
                break;
        }
    }
    keydisp.dispflag &= static_cast<UINT8>(~KEYDISP_FLAGSIZING);
}

BOOL keydisp_paint(CMNVRAM *vram, BOOL redraw)
{
    // Returns before touching any flag, so a pending redraw survives until a large enough surface
    // is supplied.
    if (vram == nullptr || vram->width < KEYDISP_WIDTH || vram->height < 1) {
        return FALSE;
    }
    if (keydisp.dispflag & KEYDISP_FLAGREDRAW) {
        redraw = TRUE;
    }
    bool drawn = false;
    if (redraw) {
        for (KDCHANNEL &c : keydisp.ch) {
            // Marks rows beyond the active ones too, so they draw their keyboard if they come into
            // use later.
            c.flag |= 2;
        }
        const CMNPAL bg = (vram->bpp == 8) ? colour8(KEYDISP_PALBG) : colour(vram->bpp, 1, 0);
        cmndraw_fill(vram, 0, 0, KEYDISP_WIDTH, 1, bg);
        cmndraw_fill(vram, 0, 0, 1, vram->height, bg);
        drawn = true;
    }
    // Counts only rows that fit whole below the top border line.
    const UINT rows = std::min<UINT>((vram->height - 1) / KEYDISP_KEYCY, activerows());
    for (UINT r = 0; r < rows; r++) {
        if (paintrow(vram, keydisp.ch[r], 1 + static_cast<int>(r) * KEYDISP_KEYCY)) {
            drawn = true;
        }
    }
    // The notes painted above have used up these frames; keeping the count would age them twice.
    keydisp.framepast = 0;
    keydisp.dispflag &= static_cast<UINT8>(~(KEYDISP_FLAGDRAW | KEYDISP_FLAGREDRAW));
    return drawn ? TRUE : FALSE;
}

void keydisp_setresizeflag(void)
{
    keydisp.dispflag |= KEYDISP_FLAGSIZING;
}
