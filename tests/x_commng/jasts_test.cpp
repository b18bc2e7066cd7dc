// Printer-port sound adapter: written bytes become step levels in the sound
// stream at the sample positions of their processor clocks.
#include "generic/cmjasts.h"
#include "hostends.h"
#include "stream.h"

namespace {

class Jasts : public SoundStream {
protected:
    OscfgGuard guard;
    COMMNG cm = nullptr;

    void SetUp() override
    {
        SoundStream::SetUp();
        vq7oscfg.jastsnd = 1;
        cm = commng_create(COMCREATE_PRINTER, FALSE);
        ASSERT_EQ(cm->connect, (UINT)COMCONNECT_PARALLEL);
    }
    void TearDown() override
    {
        commng_destroy(cm);
        SoundStream::TearDown();
    }

    void writeat(UINT32 clock, UINT8 data)
    {
        CPU_CLOCK = clock;
        EXPECT_EQ(cm->write(cm, data), 1u);
    }
    // Each sample's left level, after checking the right one matches.
    static std::vector<SINT32> levels(const std::vector<SINT32> &pcm)
    {
        std::vector<SINT32> l;
        for (size_t i = 0; i < pcm.size(); i += 2) {
            EXPECT_EQ(pcm[i], pcm[i + 1]) << i / 2;
            l.push_back(pcm[i]);
        }
        return l;
    }
    static std::vector<SINT32> steps(std::initializer_list<std::pair<UINT, SINT32>> from, size_t count)
    {
        std::vector<SINT32> v(count, 0);
        for (const auto &[start, level] : from) {
            for (size_t i = start; i < count; i++) {
                v[i] = level;
            }
        }
        return v;
    }
};

TEST_F(Jasts, WrittenBytesStepAtTheirSamplePositions)
{
    const size_t n = frames();
    writeat(clockof(10), 0x80);
    writeat(clockof(20), 0x40);
    CPU_CLOCK = clockof(30);
    EXPECT_EQ(levels(take()), steps({{10, 0x80 * 32}, {20, 0x40 * 32}}, n));
    // the level holds into the next block
    EXPECT_EQ(levels(take()), steps({{0, 0x40 * 32}}, n));
    // a zero byte is silence
    writeat(CPU_CLOCK + clockof(100), 0x00);
    EXPECT_EQ(levels(take()), steps({{0, 0x40 * 32}, {100, 0}}, n));
    writeat(CPU_CLOCK + clockof(5), 0xFF);
    EXPECT_EQ(levels(take()), steps({{5, 8160}}, n));
}

TEST_F(Jasts, ALevelPastTheBlockStartsTheNextOne)
{
    const size_t n = frames();
    writeat(clockof(3), 0x10);
    writeat(clockof((UINT)n + 50), 0x20);   // beyond this block's end
    EXPECT_EQ(levels(take()), steps({{3, 0x10 * 32}}, n));
    EXPECT_EQ(levels(take()), steps({{0, 0x20 * 32}}, n));
}

TEST_F(Jasts, AFullListSynchronisesTheSound)
{
    const CMJAST js = reinterpret_cast<CMJAST>(cm);
    const UINT32 base = soundcfg.lastclock;
    CPU_CLOCK = base + clockof(40);
    for (UINT i = 0; i < CMJAST_EVENTS - 1; i++) {
        cm->write(cm, 0x01);
    }
    EXPECT_EQ(js->events, (UINT)CMJAST_EVENTS - 1);
    EXPECT_EQ(soundcfg.lastclock, base);
    cm->write(cm, 0x02);
    EXPECT_EQ(js->events, 0u);            // the sound core took the list
    EXPECT_NE(soundcfg.lastclock, base);
    // once the list is full again, a write only changes the level
    const UINT32 now = soundcfg.lastclock;
    CPU_CLOCK = now + 1;
    for (UINT i = 0; i < CMJAST_EVENTS + 10; i++) {
        cm->write(cm, 0x03);
    }
    EXPECT_EQ(js->pcm, 0x03 * 32);
    EXPECT_LE(js->events, (UINT)CMJAST_EVENTS);
}

TEST_F(Jasts, AReleasedAdapterLeavesTheStream)
{
    writeat(clockof(1), 0x80);
    commng_destroy(cm);
    cm = commng_create(COMCREATE_NULL, FALSE);
    CPU_CLOCK = clockof(2);
    EXPECT_EQ(levels(take()), std::vector<SINT32>(frames(), 0));
}

TEST_F(Jasts, TheOtherSlots)
{
    UINT8 b = 0;
    EXPECT_EQ(cm->read(cm, &b), 0u);
    EXPECT_EQ(cm->getstat(cm), 0u);
    EXPECT_EQ(cm->msg(cm, COMMSG_GETFLAG, 0), 0);
    EXPECT_EQ(cm->writeretry(cm), 1u);
    EXPECT_EQ(cm->lastwritesuccess(cm), 1u);
}

}  // namespace
