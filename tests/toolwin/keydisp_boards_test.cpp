// The key display fed by the machine: the sound boards bind their chips at
// reset and show the notes their guest writes; the MIDI ports show theirs.
#include <cstring>

#include "../cbus_boards/boards_fixture.h"
#include "generic/cmmidich.h"
#include "generic/keydisp.h"

namespace {

class KeyDispBoards : public BoardMachine {
protected:
    // keydisp is global, so it is cleared of the previous test's state. It must be set up before
    // the machine, whose reset binds the boards to it.
    void SetUp() override
    {
        std::memset(&keydisp, 0, sizeof(keydisp));
        keydisp_initialize();
        keydisp_setmode(KEYDISP_MODEFM);
        BoardMachine::SetUp();
    }

    // The keys listed for one row, in the order they are held there.
    static std::vector<int> notes(int row)
    {
        std::vector<int> n;
        for (UINT i = 0; i < keydisp.ch[row].remain; i++) {
            n.push_back(keydisp.ch[row].k[i]);
        }
        return n;
    }

    // Called between the guest's writes and the checks, so that the display takes up what the
    // chips were told.
    static void frames(void)
    {
        keydisp_process(1);
        keydisp_process(1);
    }

    // F-number 618 of block 4 (note 72), then all operators on.
    static void fmkeyon(UINT base, UINT8 field)
    {
        // Fields 0 to 2 are in the first bank and 4 to 6 in the second: field 5 uses base + 4 with
        // channel offset 1.
        const UINT bank = (field >= 4) ? base + 4 : base;
        const UINT ch = field & 3;
        // The high byte goes first, as the chip applies it when the low byte is written. 0x22
        // holds block 4 and the top bits 2; with 0x6a that makes 0x26a = 618.
        opn(0xa4 + ch, 0x22, bank);
        opn(0xa0 + ch, 0x6a, bank);
        // Key on goes through the first bank for both halves; the field itself names the channel.
        opn(0x28, (UINT8)(0xf0 | field), base);
    }

    // Tone A at period 490 (note 60), sounding.
    static void ssgtone(void (*write)(UINT reg, UINT8 v))
    {
        // A clear bit enables a source, so 0x3e leaves only tone A on. The period is 0x1ea = 490.
        write(7, 0x3e);
        write(0, 0xea);
        write(1, 0x01);
        write(8, 0x0f);
    }
};

TEST_F(KeyDispBoards, OpnBoardsBindTheirChannels)
{
    struct Case {
        SOUNDID id;
        int rows;
    };
    const Case cases[] = {{SOUNDID_PC_9801_26K, 6}, {SOUNDID_PC_9801_86, 9}, {SOUNDID_AMD98, 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE((int)c.id);
        install(c.id);
        EXPECT_EQ(keydisp.keymax, c.rows);
        // Releases this board's chips before the next case installs another.
        fmboard_unbind();
    }
}

TEST_F(KeyDispBoards, GuestWritesLightKeys)
{
    install(SOUNDID_PC_9801_86);
    iocore_out8(0xa460, 0x01);              // the second bank on
    fmkeyon(0x188, 5);                      // channel 6 (bank 1)
    ssgtone([](UINT reg, UINT8 v) { opn(reg, v, 0x188); });
    frames();
    // Field 5 is the second channel of the second bank, so it is row 3 + 1 = 4. The SSG rows
    // follow the six FM rows, which puts tone A in row 6.
    EXPECT_EQ(notes(4), std::vector<int>{72});
    EXPECT_EQ(notes(6), std::vector<int>{60});
    // The same field without the operator bits is key off; the SSG tone is ended by setting its
    // volume to zero.
    opn(0x28, 0x05, 0x188);
    opn(0x08, 0x00, 0x188);
    frames();
    EXPECT_EQ(keydisp.ch[4].r[0], 14);
    EXPECT_EQ(keydisp.ch[6].r[0], 14);
}

TEST_F(KeyDispBoards, Amd98ShowsItsSsgChips)
{
    install(SOUNDID_AMD98);
    ssgtone([](UINT reg, UINT8 v) {
        // Register number first, then the value, through the board's own pair of ports.
        iocore_out8(0xd9, reg);
        iocore_out8(0xdb, v);
    });
    frames();
    EXPECT_TRUE(notes(0).empty());
    EXPECT_EQ(notes(3), std::vector<int>{60});
}

TEST_F(KeyDispBoards, Sb16ShowsItsOplChannels)
{
    install(SOUNDID_SB16);
    ASSERT_EQ(keydisp.keymax, 18);
    auto opl = [](UINT8 reg, UINT8 v) {
        iocore_out8(0x20d2, reg);
        iocore_out8(0x21d2, v);
    };
    // channel 2: F-number 400 of block 4 (note 75), key on
    opl(0xa2, 400 & 0xff);
    // 400 is 0x190, so the low register gets 0x90 and this one 0x20 | 0x10 | 1 = 0x31.
    opl(0xb2, (UINT8)(0x20 | (4 << 2) | (400 >> 8)));
    frames();
    EXPECT_EQ(notes(2), std::vector<int>{75});
    // Block and F-number stay the same and only the key bit 0x20 is dropped.
    opl(0xb2, (UINT8)((4 << 2) | (400 >> 8)));
    frames();
    EXPECT_EQ(keydisp.ch[2].r[0], 14);
}

TEST_F(KeyDispBoards, MidiPortsShowTheirMessages)
{
    // Replaces the FM mode chosen in SetUp.
    keydisp_setmode(KEYDISP_MODEMIDI);
    MIDIPARSER parser;
    midiparser_reset(&parser, false);
    _MIDICH mch[16] = {};
    UINT8 index[128];
    midich_buildindex(index);
    const MIDISINK sink = {[](void *, UINT32, UINT) {}, [](void *, const UINT8 *, UINT) {}, nullptr};
    // Status 0x91 is note on for the second channel, hence row 1. The pair 64, 90 has no status
    // byte and reuses that one.
    for (UINT8 b : {0x91, 60, 100, 64, 90}) {   // the second note by running status
        midich_write(&parser, mch, index, b, sink);
    }
    EXPECT_EQ(notes(1), (std::vector<int>{60, 64}));
}

}  // namespace
