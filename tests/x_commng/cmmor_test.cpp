// Software-synthesizer port: its own module, messages played at the time
// they were written, its samples in the sound stream.
#include <cstdlib>

#include "generic/cmmor.h"
#include "sound/morvelle/midictrl.h"
#include "stream.h"
#include "tests/sound_synth/patchfixture.h"

namespace {

// Plays MIDI bytes into the software-synthesizer port and checks its voices, its sound in the
// stream and its saved state. SetUp writes a small patch folder before cmmorvelle_initialize runs.
// A test then calls cmmorvelle_load with a sample rate before cmmorvelle_create, which returns
// null while no module is held. Bytes enter through the port's write pointer, and take() fetches
// the resulting samples.
class Cmmor : public SoundStream {
protected:
    SynthFolder folder{"vq7_cmmor"};

    void SetUp() override
    {
        SoundStream::SetUp();
        PatchWave w;
        w.samples = sine(50, 40);
        folder.write("sine.pat", makepatch({w}));
        // Programs 0 and 5 are the ones the tests select, and both use the same sine patch.
        folder.write("timidity.cfg", "bank 0\n0 sine\n5 sine\n");
        cmmorvelle_initialize();
    }
    void TearDown() override
    {
        cmmorvelle_unload();
        SoundStream::TearDown();
    }

    static void send(COMMNG cm, std::initializer_list<UINT8> bytes)
    {
        for (UINT8 b : bytes) {
            cm->write(cm, b);
        }
    }
    static int sounding(COMMNG cm)
    {
        int n = 0;
        // The cast reaches into the port's private data, so this works only on ports made by
        // cmmorvelle_create.
        for (const auto &v : reinterpret_cast<CMMORPORT>(cm)->midihdl->voice) {
            n += (v.phase & VOICE_ON) ? 1 : 0;
        }
        return n;
    }
    static SINT64 energy(const std::vector<SINT32> &pcm)
    {
        SINT64 e = 0;
        for (SINT32 s : pcm) {
            // Widening before the negation keeps the most negative 32-bit sample from overflowing.
            // Summing magnitudes means that 0 stands for complete silence.
            e += (s < 0) ? -(SINT64)s : s;
        }
        return e;
    }
};

TEST_F(Cmmor, ModuleHolder)
{
    EXPECT_EQ(cmmorvelle_create(), nullptr);   // nothing loaded
    cmmorvelle_load(0);
    EXPECT_EQ(cmmor.morvelle, nullptr);
    cmmorvelle_load(RATE);
    ASSERT_NE(cmmor.morvelle, nullptr);
    EXPECT_EQ(cmmor.rate, RATE);
    const MIDIMOD held = cmmor.morvelle;
    cmmorvelle_load(RATE);                     // already held for this rate
    EXPECT_EQ(cmmor.morvelle, held);
    // Rate 0 loads nothing when no module is held, and here it must not drop the one that is.
    cmmorvelle_load(0);
    EXPECT_EQ(cmmor.morvelle, held);
    cmmorvelle_unload();
    EXPECT_EQ(cmmor.morvelle, nullptr);
    EXPECT_EQ(cmmor.rate, 0u);
}

TEST_F(Cmmor, ANoteSoundsInTheStreamAndStopsOnRelease)
{
    cmmorvelle_load(RATE);
    COMMNG cm = cmmorvelle_create();
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->connect, (UINT)COMCONNECT_MIDI);
    EXPECT_EQ(energy(take()), 0);
    send(cm, {0xC0, 0x00, 0x90, 0x45, 0x7F});
    EXPECT_EQ(sounding(cm), 1);
    // Moves the emulated clock past the note-on, so that the next take() covers time in which the
    // note plays.
    CPU_CLOCK += clockof((UINT)frames());
    EXPECT_GT(energy(take()), 0);
    // a released port leaves the stream
    commng_destroy(cm);
    CPU_CLOCK += clockof((UINT)frames());
    EXPECT_EQ(energy(take()), 0);
}

TEST_F(Cmmor, ProgramChangeKeepsTheRunningStatus)
{
    cmmorvelle_load(RATE);
    COMMNG cm = cmmorvelle_create();
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->write(cm, 0x90), 0u);
    EXPECT_EQ(cm->write(cm, 0x45), 0u);
    // write returns 0 while a message is incomplete and the message length on its last byte: 3 for
    // a note-on, 2 for a program change.
    EXPECT_EQ(cm->write(cm, 0x7F), 3u);
    EXPECT_EQ(sounding(cm), 1);
    EXPECT_EQ(cm->write(cm, 0xC0), 0u);
    EXPECT_EQ(cm->write(cm, 0x05), 2u);
    // 45h 00h runs on 90h: the note ends (with the program change as
    // running status it would be two program changes)
    EXPECT_EQ(cm->write(cm, 0x45), 0u);
    // Velocity 0 on a note-on means note-off. The result is 3 although two bytes were sent,
    // because the running status counts as well.
    EXPECT_EQ(cm->write(cm, 0x00), 3u);
    EXPECT_EQ(sounding(cm), 0);
    EXPECT_EQ(cm->write(cm, 0xF5), 1u);
    EXPECT_EQ(cm->write(cm, 0xF6), 1u);

    send(cm, {0x91, 0x45, 0x7F});
    EXPECT_EQ(sounding(cm), 1);
    EXPECT_EQ(cm->msg(cm, COMMSG_MIDIRESET, 0), 1);
    EXPECT_EQ(sounding(cm), 0);
    commng_destroy(cm);
}

TEST_F(Cmmor, SavedBlockComesBack)
{
    cmmorvelle_load(RATE);
    COMMNG cm = cmmorvelle_create();
    ASSERT_NE(cm, nullptr);
    send(cm, {0xC5, 0x05, 0xB2, 0x07, 0x50});
    UINT8 *blk = reinterpret_cast<UINT8 *>(cm->msg(cm, COMMSG_GETFLAG, 0));
    ASSERT_NE(blk, nullptr);
    // The block is a 16-byte head followed by 32 bytes for each of 16 channels, 528 in all.
    // Channel 5 therefore starts at 176, and its first byte is the program.
    EXPECT_EQ(blk[16 + 5 * 32 + 0], 0x05);
    EXPECT_EQ(blk[16 + 2 * 32 + 4 + 4], 0x50);
    COMMNG again = cmmorvelle_create();
    ASSERT_NE(again, nullptr);
    // A changed head must be refused with 0; the right letter is put back before the call that has
    // to succeed.
    blk[4] = 'X';
    EXPECT_EQ(again->msg(again, COMMSG_SETFLAG, (intptr_t)blk), 0);
    blk[4] = 'M';
    EXPECT_EQ(again->msg(again, COMMSG_SETFLAG, (intptr_t)blk), 1);
    UINT8 *back = reinterpret_cast<UINT8 *>(again->msg(again, COMMSG_GETFLAG, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<UINT8>(back, back + 528), std::vector<UINT8>(blk, blk + 528));
    EXPECT_EQ(again->msg(again, COMMSG_PURGE, 0), 0);
    // COMMSG_GETFLAG hands out a heap block that the caller has to free.
    std::free(blk);
    std::free(back);
    commng_destroy(cm);
    commng_destroy(again);
}

}  // namespace
