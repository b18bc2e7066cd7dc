// The chip manager's wrappers over a recording chip: what reaches it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "x/ext/externalopl3.h"
#include "x/ext/externalopm.h"
#include "x/ext/externalopna.h"

namespace {

using Writes = std::vector<std::pair<UINT, UINT8>>;

// Stands in for the hardware at the far end of a wrapper: register writes are appended to the
// test's own log in arrival order, and resets are only counted. Comparing the log with an expected
// list therefore shows both what a wrapper forwards and what it filters out.
class RecordingChip : public IExternalChip {
public:
    RecordingChip(ChipType type, Writes *log, int *resets) : m_type(type), m_log(log), m_resets(resets) {}
    ChipType GetChipType() override { return m_type; }
    void Reset() override { ++*m_resets; }
    void WriteRegister(UINT nAddr, UINT8 cData) override { m_log->push_back({nAddr, cData}); }
    // Messages leave no trace in the log, so whatever a mute adds there is a register write made
    // by the wrapper.
    int Message(UINT, int) override { return 0; }

private:
    ChipType m_type;
    // Log and counter belong to the test, which declares them before the wrapper so that they
    // outlive it.
    Writes *m_log;
    int *m_resets;
};

TEST(Wrappers, PsgMixerAndPorts)
{
    Writes w;
    int resets = 0;
    CExternalPsg psg(new RecordingChip(IExternalChip::kAY8910, &w, &resets));
    psg.Reset();
    EXPECT_EQ(resets, 1);
    psg.WriteRegister(0x07, 0x38);
    // 0xb8 & 0x3f is 0x38, the mixer value already sent, so this write is dropped.
    psg.WriteRegister(0x07, 0xb8);   // same low six bits
    psg.WriteRegister(0x07, 0x3f);
    // The port registers 0x0e and 0x0f must not reach the chip.
    psg.WriteRegister(0x0e, 0x12);
    psg.WriteRegister(0x0f, 0x12);
    psg.WriteRegister(0x0d, 0x0a);
    // Mute sends mixer 0x3f even though 0x3f was the last value sent, so it bypasses the duplicate
    // filter.
    psg.Message(IExternalChip::kMute, 1);
    // A mixer write during mute still goes through, and unmuting sends 0x07 once more; hence the
    // two equal pairs at the end of the list.
    psg.WriteRegister(0x07, 0x07);
    psg.Message(IExternalChip::kMute, 0);
    psg.Message(IExternalChip::kBusy, 1);
    EXPECT_EQ(w, (Writes{{0x07, 0x38}, {0x07, 0x3f}, {0x0d, 0x0a}, {0x07, 0x3f}, {0x07, 0x07}, {0x07, 0x07}}));
}

TEST(Wrappers, OpnaCapabilitiesAndFilters)
{
    struct CASE {
        IExternalChip::ChipType type;
        bool psg, rhythm, adpcm;
    } cases[] = {
        {IExternalChip::kYM2203, true, false, false},
        {IExternalChip::kYM2608, true, true, true},
        {IExternalChip::kYM3438, false, false, false},
        {IExternalChip::kYMF288, true, true, false},
        {IExternalChip::kYM2151, false, false, false},
    };
    // Log and wrapper are new for each type, so no remembered register value carries over.
    for (const CASE &c : cases) {
        Writes w;
        int resets = 0;
        CExternalOpna opna(new RecordingChip(c.type, &w, &resets));
        EXPECT_EQ(opna.HasPsg(), c.psg) << c.type;
        EXPECT_EQ(opna.HasRhythm(), c.rhythm) << c.type;
        EXPECT_EQ(opna.HasADPCM(), c.adpcm) << c.type;
        EXPECT_EQ(opna.GetChipType(), c.type);
        opna.Reset();
        EXPECT_EQ(resets, 1);
        // A PSG address: it is forwarded only for the types that have a PSG.
        opna.WriteRegister(0x00, 0x55);
        opna.WriteRegister(0x27, 0x15);   // timer bits only: nothing
        // The timer bits are stripped, so 0x45 arrives as 0x40; the repeat below is then a
        // duplicate and is dropped.
        opna.WriteRegister(0x27, 0x45);
        opna.WriteRegister(0x27, 0x45);
        opna.WriteRegister(0x1b4, 0xc0);
        const Writes want = c.psg ? Writes{{0x00, 0x55}, {0x27, 0x40}, {0x1b4, 0xc0}}
                                  : Writes{{0x27, 0x40}, {0x1b4, 0xc0}};
        EXPECT_EQ(w, want) << c.type;
    }
}

TEST(Wrappers, MuteByCarrierLevels)
{
    Writes w;
    int resets = 0;
    CExternalOpna opna(new RecordingChip(IExternalChip::kYM3438, &w, &resets));
    opna.Reset();
    opna.WriteRegister(0xb0, 0x04);    // channel 0: algorithm 4, carriers at +8 and +Ch
    opna.WriteRegister(0xb1, 0x07);    // channel 1: all four
    opna.WriteRegister(0xb2, 0x00);    // channel 2: +Ch only
    // Only these four carrier levels are set; the unmute below returns the other six carriers as
    // 0x7f.
    opna.WriteRegister(0x48, 0x10);
    opna.WriteRegister(0x4c, 0x20);
    opna.WriteRegister(0x41, 0x01);
    opna.WriteRegister(0x1b0, 0x00);
    opna.WriteRegister(0x14c, 0x33);
    // Drops the setup writes, leaving only what the mute itself sends.
    w.clear();
    opna.Message(IExternalChip::kMute, 1);
    // channel by channel, each bank-0 channel followed by its bank-1 twin
    const Writes muted = {{0x48, 0x7f}, {0x4c, 0x7f}, {0x14c, 0x7f}, {0x41, 0x7f}, {0x45, 0x7f},
                          {0x49, 0x7f}, {0x4d, 0x7f}, {0x14d, 0x7f}, {0x4e, 0x7f}, {0x14e, 0x7f}};
    EXPECT_EQ(w, muted);
    w.clear();
    opna.Message(IExternalChip::kMute, 0);
    const Writes restored = {{0x48, 0x10}, {0x4c, 0x20}, {0x14c, 0x33}, {0x41, 0x01}, {0x45, 0x7f},
                             {0x49, 0x7f}, {0x4d, 0x7f}, {0x14d, 0x7f}, {0x4e, 0x7f}, {0x14e, 0x7f}};
    EXPECT_EQ(w, restored);
}

TEST(Wrappers, Opl3AndOpmMute)
{
    Writes w;
    int resets = 0;
    CExternalOpl3 opl3(new RecordingChip(IExternalChip::kYMF262, &w, &resets));
    // Bit 5 is the key-on bit: mute turns 0x31 into 0x11 and 0x2a into 0x0a, while 0x11 on channel
    // 3 has it clear and needs no write.
    opl3.WriteRegister(0xb0, 0x31);
    opl3.WriteRegister(0xb3, 0x11);
    opl3.WriteRegister(0x1b8, 0x2a);
    w.clear();
    opl3.Message(IExternalChip::kMute, 1);
    EXPECT_EQ(w, (Writes{{0xb0, 0x11}, {0x1b8, 0x0a}}));
    w.clear();
    // With the keys already off a second mute has nothing to send, and unmuting does not key the
    // notes on again.
    opl3.Message(IExternalChip::kMute, 1);
    opl3.Message(IExternalChip::kMute, 0);
    EXPECT_TRUE(w.empty());

    CExternalOpm opm(new RecordingChip(IExternalChip::kYM2151, &w, &resets));
    opm.Reset();
    opm.WriteRegister(0x23, 0x07);     // channel 3: all four operators
    opm.WriteRegister(0x63, 0x05);
    opm.WriteRegister(0x7b, 0x06);
    w.clear();
    opm.Mute(true);
    // Asserted rather than expected, because the indexing below needs these entries. Channels 0 to
    // 2 take entries 0 to 2, and channel 3 takes 3 to 6, from 0x63 to 0x7b.
    ASSERT_EQ(w.size(), 11u);          // seven channels with one carrier, one with four
    EXPECT_EQ(w[0], (std::pair<UINT, UINT8>{0x78, 0x7f}));
    EXPECT_EQ(w[3], (std::pair<UINT, UINT8>{0x63, 0x7f}));
    EXPECT_EQ(w[6], (std::pair<UINT, UINT8>{0x7b, 0x7f}));
    w.clear();
    opm.Mute(false);
    EXPECT_EQ(w[3], (std::pair<UINT, UINT8>{0x63, 0x05}));
    EXPECT_EQ(w[6], (std::pair<UINT, UINT8>{0x7b, 0x06}));
}

}  // namespace
