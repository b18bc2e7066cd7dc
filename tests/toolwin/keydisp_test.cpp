// The key display: chip bindings and rows, notes from pitch, the delay
// queue, MIDI messages, and the painted keyboards with their fade.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "generic/keydisp.h"
#include "surface.h"

namespace {

// Window colours: the 8-bit index in the top byte.
constexpr UINT32 winpal[3] = {0x00000000, 0xffffffff, 0xf9ff0000};

// Reads the index out of the top byte, so one table serves both depths: entry 2 is f9h here and
// ff0000h through get32().
UINT8 get8(CMNPALFN *, UINT n)
{
    return (UINT8)(winpal[n] >> 24);
}

UINT32 get32(CMNPALFN *, UINT n)
{
    return winpal[n] & 0xffffff;
}

// Covers both register banks: channels 3 to 5 of an OPNA lie 100h further on, up to 1A6h for the
// block of channel 5.
typedef std::array<UINT8, 512> Regs;
typedef std::vector<std::pair<int, int>> Notes;   // (note, level)

class KeyDisp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display is one global object, so rows, bindings and queued events of the previous
        // test would otherwise carry over into this one.
        std::memset(&keydisp, 0, sizeof(keydisp));
        keydisp_initialize();
        CMNPALFN fn = {get8, get32, nullptr, nullptr};
        keydisp_setpal(&fn);
        keydisp_setmode(KEYDISP_MODEFM);
        opna.fill(0);
        psg.fill(0);
        opl3.fill(0);
    }

    // Key on (operators F0h) or off of OPNA channel ch (0 to 5).
    static void opnakey(Regs &r, int ch, bool on, int block = 0, int fnum = 0)
    {
        // Channel 4 gives 1 + 256 = 101h, so its block goes to 1A5h and its frequency number to
        // 1A1h.
        const int off = ch % 3 + 256 * (ch / 3);
        if (on) {
            // The pitch has to be in place before the key on is reported. Block 4 with 618 (26Ah)
            // stores 22h here and 6Ah below. A key off leaves the pitch registers alone.
            r[0xa4 + off] = (UINT8)((block << 3) | (fnum >> 8));
            r[0xa0 + off] = (UINT8)fnum;
        }
        // Register 28h skips the value 3: channels 0 to 5 are coded 0, 1, 2, 4, 5, 6.
        const int field = (ch < 3) ? ch : ch + 1;
        r[0x28] = (UINT8)((on ? 0xf0 : 0) | field);
        keydisp_opnakeyon(r.data(), r[0x28]);
    }

    // The call passes only the register number, so the value must be stored first. Tests put tone
    // periods straight into the array and report just the volume or mixer write that follows.
    static void psgwrite(Regs &r, UINT reg, UINT8 value)
    {
        r[reg] = value;
        keydisp_psg(r.data(), reg);
    }

    // Lists a row in its stored order. Level 15 is a held key, and a released one starts at 14 and
    // goes down as it is painted.
    static Notes notes(int row)
    {
        Notes n;
        for (UINT i = 0; i < keydisp.ch[row].remain; i++) {
            n.push_back({keydisp.ch[row].k[i], keydisp.ch[row].r[i]});
        }
        return n;
    }

    // Two frames: whatever was queued has been carried out.
    static void settle(void)
    {
        // One call would not do: events queued since the last frame stay in the queue during the
        // next call and are carried out by the one after it.
        keydisp_process(1);
        keydisp_process(1);
    }

    // The display goes back to the bound arrays in later frames to look for pitch changes, so they
    // are members and last as long as the test.
    Regs opna, psg, opl3;
};

TEST_F(KeyDisp, ChipsTakeConsecutiveRows)
{
    keydisp_bindopna(opna.data(), 6, 3993600);
    keydisp_bindpsg(psg.data(), 3993600);
    int w = 0, h = 0;
    keydisp_getsize(&w, &h);
    EXPECT_EQ(w, 301);
    // Six OPNA rows and three PSG rows of 14 pixels each, plus one line of border: 9 * 14 + 1 =
    // 127.
    EXPECT_EQ(h, 127);
    opnakey(opna, 5, true, 4, 618);
    // A clear bit enables a tone: 3eh has only bit 0 clear among the three tone bits.
    psgwrite(psg, 7, 0x3e);     // tone A only
    psg[0] = 0xea;              // period 490
    psg[1] = 0x01;
    psgwrite(psg, 8, 0x0f);
    settle();
    EXPECT_EQ(notes(5), (Notes{{72, 15}}));
    // The PSG was bound second, so its channel A comes right after the six OPNA rows.
    EXPECT_EQ(notes(6), (Notes{{60, 15}}));
    for (int r : {0, 1, 2, 3, 4, 7, 8}) {
        EXPECT_TRUE(notes(r).empty()) << r;
    }
}

TEST_F(KeyDisp, BindingsBeyondTheLimitsAreIgnored)
{
    Regs more[8];
    for (Regs &r : more) {
        r.fill(0);
    }
    keydisp_bindopna(more[0].data(), 7, 3993600);   // no such chip
    EXPECT_EQ(keydisp.keymax, 0);
    // Five chips of three channels are accepted and fill 15 rows. The sixth is dropped without an
    // error, so only the counters tell.
    for (int i = 0; i < 6; i++) {
        keydisp_bindopna(more[i].data(), 3, 3993600);
    }
    EXPECT_EQ(keydisp.opnamax, 5);
    EXPECT_EQ(keydisp.keymax, 15);
    // An event names its chip by the register array alone, and this array belongs to no accepted
    // binding.
    opnakey(more[5], 0, true, 4, 618);              // the sixth: no rows
    settle();
    for (int r = 0; r < 64; r++) {
        EXPECT_TRUE(notes(r).empty()) << r;
    }
    // a three-channel chip ignores channels 3 to 5
    opnakey(more[0], 3, true, 4, 618);
    settle();
    // Row 3 is the first row of the second chip, so a key on wrongly let through for channel 3 of
    // the first chip would light it.
    EXPECT_TRUE(notes(3).empty());
    // Drops the OPNA bindings so that the OPL3 rows are counted from 0: 3 * 18 = 54.
    keydisp_reset();
    for (int i = 0; i < 3; i++) {
        keydisp_bindopl3(more[i].data(), 18, 3579545);
    }
    keydisp_bindopl3(more[3].data(), 18, 3579545);  // 54 + 18 rows do not fit
    EXPECT_EQ(keydisp.keymax, 54);
    // A chip that does not fit is refused whole, but a smaller one may still follow: 54 + 9 = 63.
    keydisp_bindopl3(more[3].data(), 9, 3579545);
    keydisp_bindpsg(more[4].data(), 3993600);       // 63 + 3 do not fit
    EXPECT_EQ(keydisp.keymax, 63);
    EXPECT_EQ(keydisp.psgmax, 0);
}

TEST_F(KeyDisp, NotesFromPitch)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    keydisp_bindpsg(psg.data(), 3993600);
    keydisp_bindopl3(opl3.data(), 9, 3579545);
    // The boundaries below hold for block 4 and start at note 72; each block less is an octave
    // down. So 1300 in block 2 equals 650 in block 3, which is 73 - 12 = 61. Results outside 0 to
    // 127 are held at the ends: 100 in block 0 would be -8 and 2047 in block 7 would be 129. The
    // value 1070 lies on a boundary and still counts as the lower note.
    struct FmCase {
        int block, fnum, note;
    };
    // boundaries at 3993600 Hz: 600 636 674 714 756 801 849 899 953 1010 1070 1133 1201
    const FmCase opnacases[] = {{4, 618, 72}, {4, 1070, 81}, {0, 300, 12}, {0, 100, 0},
                                {2, 1300, 61}, {7, 2047, 127}};
    for (const FmCase &c : opnacases) {
        SCOPED_TRACE(c.fnum);
        opnakey(opna, 0, true, c.block, c.fnum);
        settle();
        EXPECT_EQ(notes(0), (Notes{{c.note, 15}}));
        opnakey(opna, 0, false);
        // A key off only starts the fade, so the old note would stay in the row and spoil the next
        // comparison, which expects exactly one entry.
        keydisp.ch[0].remain = 0;
    }
    // OPL3 at 3579545 Hz: 335 354 376 398 422 ...; block in bits 2-4 of B0h
    opl3[0xa0] = 400 & 0xff;
    // 400 is 190h, so the register becomes 31h: key on 20h, block 4 as 10h, and the high bit of
    // the number. 400 lies between 398 and 422, the fourth note from 72.
    opl3[0xb0] = (UINT8)(0x20 | (4 << 2) | (400 >> 8));
    keydisp_opl3keyon(opl3.data(), 0, opl3[0xb0]);
    settle();
    // Three OPNA rows and three PSG rows come before the OPL3.
    EXPECT_EQ(notes(6), (Notes{{75, 15}}));

    // PSG at 3993600 Hz: 490 463 437 412 389 367 347 327 309 291 275 260 245
    struct PsgCase {
        int period, note;
    };
    // Halving a period raises the note by an octave. 100 is 400 two octaves up, so 63 + 24 = 87;
    // 1000 is 500 one octave down, just below note 60, so 59 - 12 = 47. Period 0 gives the highest
    // note.
    const PsgCase psgcases[] = {{490, 60}, {300, 68}, {1000, 47}, {100, 87}, {0, 127}};
    psgwrite(psg, 7, 0x3e);
    for (const PsgCase &c : psgcases) {
        SCOPED_TRACE(c.period);
        // The period goes in without a report; the volume write after it is what turns the key on,
        // so it must come last.
        psg[0] = (UINT8)c.period;
        psg[1] = (UINT8)(c.period >> 8);
        psgwrite(psg, 8, 0x0f);
        settle();
        EXPECT_EQ(notes(3), (Notes{{c.note, 15}}));
        psgwrite(psg, 8, 0x00);
        keydisp.ch[3].remain = 0;
    }
}

TEST_F(KeyDisp, PitchChangesOfSoundingChannelsArePolled)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    keydisp_bindpsg(psg.data(), 3993600);
    opnakey(opna, 1, true, 4, 618);
    psgwrite(psg, 7, 0x3e);
    psg[0] = 0xea;
    psg[1] = 0x01;
    psgwrite(psg, 8, 0x0f);
    settle();
    // These writes are not reported to the display. Only its look at the registers of sounding
    // channels during a frame can find them.
    opna[0xa1] = 1070 & 0xff;
    opna[0xa5] = (4 << 3) | (1070 >> 8);
    psg[0] = 44;            // 300
    psg[1] = 1;
    settle();
    // A new pitch counts as a release and a press: the old note drops to 14 and the new one is
    // appended behind it.
    EXPECT_EQ(notes(1), (Notes{{72, 14}, {81, 15}}));
    EXPECT_EQ(notes(3), (Notes{{60, 14}, {68, 15}}));
}

TEST_F(KeyDisp, EachPsgChannelFollowsItsOwnToneBit)
{
    keydisp_bindpsg(psg.data(), 3993600);
    psg[0] = 0xea;
    psg[1] = 0x01;
    psg[2] = 44;
    psg[3] = 1;
    psgwrite(psg, 7, 0x3e);     // tone A enabled
    psgwrite(psg, 8, 0x0f);
    // The volume stays at 15 from here on, so the mixer write further down is enough to light B.
    psgwrite(psg, 9, 0x0f);     // B: tone disabled, stays dark
    settle();
    EXPECT_EQ(notes(0), (Notes{{60, 15}}));
    EXPECT_TRUE(notes(1).empty());
    // enabling B's tone leaves A sounding and lights B
    psgwrite(psg, 7, 0x3c);
    settle();
    // A was already sounding, and a mixer write that leaves its bit unchanged must neither release
    // it nor add a second entry.
    EXPECT_EQ(notes(0), (Notes{{60, 15}}));
    EXPECT_EQ(notes(1), (Notes{{68, 15}}));
    // disabling A's tone releases A only
    psgwrite(psg, 7, 0x3d);
    settle();
    EXPECT_EQ(notes(0), (Notes{{60, 14}}));
    EXPECT_EQ(notes(1), (Notes{{68, 15}}));
    // volume 0 releases; bits 5-7 of the volume do not count
    psgwrite(psg, 9, 0xe0);
    // e0h has bits 5 to 7 set but a volume of 0 below them, so it releases the key.
    settle();
    EXPECT_EQ(notes(1), (Notes{{68, 14}}));
}

TEST_F(KeyDisp, QueueHoldsEventsUntilTheNextFrame)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    // The marker separates frames: what is queued behind it has to wait until a later call has
    // passed it.
    keydisp_process(1);             // the queue now holds its frame marker
    opnakey(opna, 0, true, 4, 618);
    keydisp_process(1);
    EXPECT_TRUE(notes(0).empty()) << "queued during this frame";
    keydisp_process(1);
    EXPECT_EQ(notes(0), (Notes{{72, 15}}));
}

TEST_F(KeyDisp, FullQueueCarriesOutItsOldestEntry)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    keydisp_bindpsg(psg.data(), 3993600);
    keydisp_process(1);             // [marker]
    opnakey(opna, 0, true, 4, 618); // key off of note 0, key on of 72
    psgwrite(psg, 7, 0x3e);
    bool on = false;
    // Turning the volume on and off in turn makes every write a real change, which adds an event.
    // A repeated value might add none, and the loop would not end.
    while (keydisp.delay.rem < KEYDISP_DELAYEVENTS) {
        on = !on;
        psgwrite(psg, 8, on ? 0x0f : 0x00);     // one event each
    }
    // Filling the queue up to its limit carries out nothing yet; it takes one event more to push
    // out the oldest.
    EXPECT_TRUE(notes(0).empty());
    EXPECT_EQ(keydisp.delay.warm, 0);
    on = !on;
    psgwrite(psg, 8, on ? 0x0f : 0x00);         // the marker at the head makes way
    // The marker pushed out early is counted here. No key event has left the queue yet, so row 0
    // is still empty.
    EXPECT_EQ(keydisp.delay.warm, 1);
    EXPECT_TRUE(notes(0).empty());
    for (int i = 0; i < 2; i++) {               // then the two OPNA events
        on = !on;
        psgwrite(psg, 8, on ? 0x0f : 0x00);
    }
    // The first push carried out the key off of note 0, the second the key on of 72, without a
    // frame having passed.
    EXPECT_EQ(notes(0), (Notes{{72, 15}}));
    // Each new event takes the place of the one pushed out, so the queue stays exactly full.
    EXPECT_EQ(keydisp.delay.rem, (UINT)KEYDISP_DELAYEVENTS);
}

TEST_F(KeyDisp, MidiMessages)
{
    keydisp_setmode(KEYDISP_MODEMIDI);
    int w = 0, h = 0;
    keydisp_getsize(&w, &h);
    // One row for each of the 16 MIDI channels: 16 * 14 + 1 = 225.
    EXPECT_EQ(h, 225);
    // The low four bits of the first byte choose the row. MIDI messages skip the delay queue, so
    // the rows can be checked without settle().
    auto msg = [](UINT8 a, UINT8 b, UINT8 c) {
        const UINT8 m[3] = {a, b, c};
        keydisp_midi(m);
    };
    // Notes 40 to 56 are pressed; a row holds 16, so 56 is left out and 55 stays last.
    for (int n = 0; n < 17; n++) {
        msg(0x93, (UINT8)(40 + n), 100);
    }
    EXPECT_EQ(notes(3).size(), 16u) << "a 17th note is not shown";
    EXPECT_EQ(notes(3).back().first, 55);
    msg(0x93, 40, 1);                           // again: moves to the end
    EXPECT_EQ(notes(3).front().first, 41);
    EXPECT_EQ(notes(3).back(), std::make_pair(40, 15));
    msg(0x93, 41, 0);                           // velocity 0 is a key off
    msg(0x83, 0xaa, 0);                         // note & 7Fh = 2Ah (42)
    // A release changes only the level; the entries keep their places until their fade ends.
    EXPECT_EQ(notes(3)[0], std::make_pair(41, 14));
    EXPECT_EQ(notes(3)[1], std::make_pair(42, 14));
    msg(0x95, 60, 64);
    msg(0xb3, 123, 0);                          // all notes off of channel 3 only
    for (const auto &n : notes(3)) {
        EXPECT_LE(n.second, 14);
    }
    EXPECT_EQ(notes(5), (Notes{{60, 15}}));
    msg(0xb5, 7, 0);                            // another controller changes nothing
    EXPECT_EQ(notes(5), (Notes{{60, 15}}));
    // FEh is active sensing, a message of one byte without a channel. Here it releases the held
    // notes.
    const UINT8 sense[1] = {0xfe};
    keydisp_midi(sense);
    EXPECT_EQ(notes(5), (Notes{{60, 14}}));
    // FM chips are not shown in MIDI mode
    keydisp_bindopna(opna.data(), 3, 3993600);
    opnakey(opna, 0, true, 4, 618);
    settle();
    EXPECT_TRUE(notes(0).empty());
}

// ---- painting -------------------------------------------------------------------------

// The octave pattern (28 pixels; the last, shorter keyboard is its start).
bool keyboardbit(int x, int y)
{
    // One bit per pixel, leftmost bit first. Rows 0 to 7 leave gaps for the black keys, such as
    // pixels 2 to 4 for C sharp; rows 8 to 12 show white keys three pixels wide with a gap of one.
    // Row 13 stays dark between keyboards.
    static const UINT8 top[4] = {0xc4, 0x6c, 0x44, 0x60};
    static const UINT8 low[4] = {0xee, 0xee, 0xee, 0xe0};
    // 300 pixels are ten octaves of 28 and a remainder of 20, enough for notes 120 to 127.
    const int ox = x % 28;
    const UINT8 *row = (y < 8) ? top : (y < 13) ? low : nullptr;
    return row != nullptr && (row[ox / 8] & (0x80 >> (ox % 8)));
}

// A lit key: its x, whether it is black, and its pixels.
struct KeyShape {
    int x;
    bool black;
    // Takes coordinates relative to the key's left edge and the top of its row. Only the pixels
    // that change colour count, so a lit white key must leave the neighbouring black keys
    // untouched.
    bool pixel(int dx, int dy) const
    {
        if (dx < 0 || dx > 2) {
            return false;
        }
        if (black) {
            return dy < 8;
        }
        if (dy >= 8 && dy < 13) {
            return true;
        }
        if (dy >= 8) {
            return false;
        }
        // Above row 8 the black neighbours cut into a white key. C and F keep their two left
        // pixels, E and B their two right ones, and D, G and A only the middle one.
        const int k = x % 28;
        const UINT8 bits = (k == 0 || k == 12) ? 0xc0 : (k == 8 || k == 24) ? 0x60 : 0x40;
        return (bits & (0x80 >> dx)) != 0;
    }
};

// White keys are 4 pixels apart and a black key starts 2 after the white one before it. Note 127
// is a G in octave 10: 16 + 280 = 296.
KeyShape shape(int note)
{
    static const int pos[12] = {0, 2, 4, 6, 8, 12, 14, 16, 18, 20, 22, 24};
    static const bool black[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    return {pos[note % 12] + 28 * (note / 12), black[note % 12]};
}

// Step i of the gradient from the key (white) or background colour to red.
UINT32 gradient(bool black, int i)
{
    // Step 15 is full red and step 0 the resting colour. Step 13 gives 13 * 255 / 15 = 221, so
    // dd0000h for a black key and ff2222h for a white one.
    if (black) {
        return (UINT32)(i * 255 / 15) << 16;
    }
    const UINT32 gb = (UINT32)(255 - (i * 255) / 15);
    return 0xff0000u | (gb << 8) | gb;
}

struct Lit {
    int row, note;
    UINT32 colour;
};

// The whole picture: border, keyboards, lit keys.
std::vector<UINT32> reference(int rows, int height, const std::vector<Lit> &lit)
{
    // Starting from zero leaves the border black. The keyboards begin one pixel in from the left
    // and the top.
    std::vector<UINT32> pic(301 * (size_t)height, 0);
    for (int r = 0; r < rows; r++) {
        for (int y = 0; y < 14; y++) {
            for (int x = 0; x < 300; x++) {
                pic[(size_t)(1 + r * 14 + y) * 301 + 1 + x] = keyboardbit(x, y) ? 0xffffff : 0;
            }
        }
    }
    for (const Lit &l : lit) {
        const KeyShape k = shape(l.note);
        for (int y = 0; y < 13; y++) {
            for (int dx = 0; dx < 3; dx++) {
                if (k.pixel(dx, y)) {
                    pic[(size_t)(1 + l.row * 14 + y) * 301 + 1 + k.x + dx] = l.colour;
                }
            }
        }
    }
    return pic;
}

std::vector<UINT32> picture(const Surface &s)
{
    std::vector<UINT32> pic;
    for (int y = 0; y < s.vram.height; y++) {
        for (int x = 0; x < 301; x++) {
            // The top byte is masked off because the reference picture holds only red, green and
            // blue.
            pic.push_back(s.pixel(x, y) & 0xffffff);
        }
    }
    return pic;
}

TEST_F(KeyDisp, PaintsKeyboardsAndHeldKeys)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    Surface s(301, 43, 32);
    opnakey(opna, 0, true, 4, 618);     // 72, white C
    opnakey(opna, 2, true, 4, 650);     // 73, black C sharp
    settle();
    ASSERT_TRUE(keydisp_paint(&s.vram, TRUE));
    EXPECT_EQ(picture(s), reference(3, 43, {{0, 72, 0xff0000}, {2, 73, 0xff0000}}));
    // the highest note, a G, ends at x 298
    Surface t(301, 43, 32);
    // Set directly in the row, so no event has to pass through the queue before painting.
    keydisp.ch[1].k[0] = 127;
    keydisp.ch[1].r[0] = 15;
    keydisp.ch[1].remain = 1;
    keydisp_paint(&t.vram, TRUE);
    EXPECT_EQ(picture(t), reference(3, 43, {{0, 72, 0xff0000}, {1, 127, 0xff0000}, {2, 73, 0xff0000}}));
    // Note 127 covers x 296 to 298 of its row; 299 is the dark gap, which must stay unlit.
    EXPECT_EQ(t.pixel(1 + 298, 1 + 14 + 10) & 0xffffff, 0xff0000u);
    EXPECT_EQ(t.pixel(1 + 299, 1 + 14 + 10) & 0xffffff, 0u);
    // a surface narrower than 301 is not painted
    Surface narrow(300, 43, 32);
    EXPECT_FALSE(keydisp_paint(&narrow.vram, TRUE));
    EXPECT_FALSE(keydisp_paint(nullptr, TRUE));
}

TEST_F(KeyDisp, ReleasedKeysFadeOverFourteenFrames)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    Surface s(301, 43, 32);
    opnakey(opna, 0, true, 4, 618);
    opnakey(opna, 1, true, 4, 650);
    settle();
    keydisp_paint(&s.vram, TRUE);
    opnakey(opna, 0, false);
    opnakey(opna, 1, false);
    keydisp_process(1);                 // the key offs wait for the next frame
    // Nothing has changed while the key offs are still queued, so a paint that is not forced
    // reports that it drew nothing.
    EXPECT_FALSE(keydisp_paint(&s.vram, FALSE));
    const KeyShape white = shape(72), black = shape(73);
    for (int frame = 1; frame <= 14; frame++) {
        SCOPED_TRACE(frame);
        keydisp_process(1);
        EXPECT_TRUE(keydisp_paint(&s.vram, FALSE));
        // The key off sets level 14, and each paint lowers it by the frames passed since the last:
        // the first shows step 13, the fourteenth step 0.
        const int step = 14 - frame;
        EXPECT_EQ(s.pixel(1 + white.x, 1 + 10) & 0xffffff, gradient(false, step));
        EXPECT_EQ(s.pixel(1 + black.x, 1 + 14 + 3) & 0xffffff, gradient(true, step));
    }
    EXPECT_TRUE(notes(0).empty());
    // Comparing the whole picture also shows that the fade left no colour behind outside the two
    // sampled pixels.
    EXPECT_EQ(picture(s), reference(3, 43, {}));
    EXPECT_EQ(keydisp.ch[0].flag, 0);
}

TEST_F(KeyDisp, OnePaintAfterLongGapEndsTheFade)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    Surface s(301, 43, 32);
    opnakey(opna, 0, true, 4, 618);
    settle();
    keydisp_paint(&s.vram, TRUE);
    opnakey(opna, 0, false);
    // More frames than the fade is long pass without a paint, so the level must stop at 0 instead
    // of running below it.
    for (int i = 0; i < 20; i++) {
        keydisp_process(1);
    }
    EXPECT_TRUE(keydisp_paint(&s.vram, FALSE));
    EXPECT_TRUE(notes(0).empty());
    EXPECT_EQ(picture(s), reference(3, 43, {}));
}

TEST_F(KeyDisp, EightBitsHaveNoFade)
{
    keydisp_bindopna(opna.data(), 3, 3993600);
    Surface s(301, 43, 8);
    opnakey(opna, 0, true, 4, 618);
    opnakey(opna, 1, true, 4, 650);
    settle();
    keydisp_paint(&s.vram, TRUE);
    const KeyShape white = shape(72), black = shape(73);
    EXPECT_EQ(s.pixel(1 + white.x, 1 + 10), 0xf9u);
    EXPECT_EQ(s.pixel(1 + black.x, 1 + 14 + 3), 0xf9u);
    EXPECT_EQ(s.pixel(1 + white.x + 4, 1 + 10), 0xffu);   // D, unlit
    EXPECT_EQ(s.pixel(0, 5), 0x00u);
    opnakey(opna, 0, false);
    opnakey(opna, 1, false);
    settle();
    keydisp_paint(&s.vram, FALSE);
    // A single paint after the release restores the resting colour and removes the note. With 32
    // bits this pixel would still be reddish.
    EXPECT_EQ(s.pixel(1 + white.x, 1 + 10), 0xffu);
    EXPECT_EQ(s.pixel(1 + black.x, 1 + 14 + 3), 0x00u);
    EXPECT_TRUE(notes(0).empty());
}

}  // namespace
