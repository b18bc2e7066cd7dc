// Head movement: the floppy BIOS busy time and the seek sound events.
#include "tests/fdd/fdcfixture.h"

#include "fdd/fdd_mtr.h"
#include "tests/tools/headless/headless.h"

// Two clocks are kept apart here. The BIOS busy time is a scheduler event counted in processor
// clocks and moved by advance(), while the sound events end by the host tick, which is faked and
// moves only when a test changes headless.tick.
class FddMtrTest : public FdcTest {
protected:
    void SetUp() override {
        FdcTest::SetUp();
        headless_reset();
        headless.faketick = true;
        headless.tick = 100000;
        vq7cfg.MOTOR = 1;
        vq7cfg.MOTORVOL = 50;
        fddmtr_initialize();
    }
    // Processor clocks per millisecond, to turn expected busy times into scheduler clocks.
    SINT32 perms() { return static_cast<SINT32>(pccore_realclock64() / 1000); }
};

TEST_F(FddMtrTest, InitialHeadsAreOnCylinder42) {
    for (UINT8 h : fddmtr.head) EXPECT_EQ(h, 42);
    EXPECT_EQ(fddmtr.busy, 0);
    EXPECT_EQ(fddmtr.curevent, 0);
}

TEST_F(FddMtrTest, LongSeekKeepsTheBiosBusy) {
    fddmtr_seek(0, 2, 8192);    // 40 cylinders from 42
    EXPECT_EQ(fddmtr.busy, 1);
    EXPECT_EQ(fddmtr.curevent, 100);
    EXPECT_EQ(fddmtr.nextevent, 100000u + 600);
    EXPECT_EQ(fddmtr.head[0], 2);
    // (8192 x 166) >> 13 gives 166 ms for the transfer, and a move of 32 cylinders or more adds
    // another 166 ms.
    EXPECT_EQ(nevent_getremain(NEVENT_FDBIOSBUSY), (166 + 166) * perms());
    advance((166 + 166) * perms() - 1);
    EXPECT_EQ(fddmtr.busy, 1);
    advance(1);
    EXPECT_EQ(fddmtr.busy, 0);
    // The sound does not follow the busy time: it is still playing at tick 599 and ends at 600.
    headless.tick += 599;
    fddmtr_callback(headless.tick);
    EXPECT_EQ(fddmtr.curevent, 100);
    headless.tick += 1;
    fddmtr_callback(headless.tick);
    EXPECT_EQ(fddmtr.curevent, 0);
}

TEST_F(FddMtrTest, BusyTimeFormula) {
    // ms -1 stands for no busy event at all. For 512 bytes, 84992 >> 13 rounds down to 10 ms. The
    // event is 0 without movement, 80 for one cylinder and 100 for more.
    struct {
        UINT from, to, size;
        SINT32 ms;
        UINT8 event;
    } cases[] = {
        {42, 42, 1024, 20, 0},      // (1024 x 166) >> 13
        {42, 43, 512, 10, 80},
        {42, 50, 8192, 166, 100},   // below 32 cylinders: no extra time
        {42, 10, 0, 166, 100},      // 32 cylinders: 166 ms on top
        {42, 42, 0, -1, 0},
    };
    for (auto &c : cases) {
        fddmtr_initialize();
        // Drops the busy event of the previous row, since the last row expects none pending.
        fddmtr_reset();
        fddmtr.head[1] = static_cast<UINT8>(c.from);
        fddmtr_seek(1, c.to, c.size);
        EXPECT_EQ(fddmtr.curevent, c.event) << c.to << " " << c.size;
        EXPECT_EQ(nevent_getremain(NEVENT_FDBIOSBUSY), c.ms < 0 ? -1 : c.ms * perms()) << c.to << " " << c.size;
        EXPECT_EQ(fddmtr.busy, c.ms < 0 ? 0 : 1);
    }
}

TEST_F(FddMtrTest, SecondStepWithinTheClickDoesNotRestartIt) {
    fddmtr_seek(0, 43, 0);
    EXPECT_EQ(fddmtr.curevent, 80);
    EXPECT_EQ(fddmtr.nextevent, 100025u);
    headless.tick += 10;
    // Ten ticks into a 25-tick click, the second step leaves its end at 100025. The third step
    // comes after that end and starts a new click, up to 100050.
    fddmtr_seek(0, 44, 0);
    EXPECT_EQ(fddmtr.nextevent, 100025u);
    headless.tick += 15;
    fddmtr_callback(headless.tick);
    EXPECT_EQ(fddmtr.curevent, 0);
    fddmtr_seek(0, 45, 0);
    EXPECT_EQ(fddmtr.nextevent, 100050u);
}

TEST_F(FddMtrTest, WithoutSoundTheBusyTimeIsInClocks) {
    vq7cfg.MOTOR = 0;
    fddmtr_seek(0, 10, 512);
    EXPECT_EQ(fddmtr.busy, 1);
    // 512 bytes at 20 clocks each. The move covers 32 cylinders, yet nothing is added for it here.
    EXPECT_EQ(nevent_getremain(NEVENT_FDBIOSBUSY), 10240);
    EXPECT_EQ(fddmtr.curevent, 0);
    fddmtr_reset();
    EXPECT_EQ(fddmtr.busy, 0);
    EXPECT_FALSE(nevent_iswork(NEVENT_FDBIOSBUSY));
}
