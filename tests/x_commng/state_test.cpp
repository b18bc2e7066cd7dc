// A MIDI port's channel records go into a saved state and are played to the
// port's device when the state is loaded.
#include <cstdlib>
#include <cstring>

#include "cbus/mpu98ii.h"
#include "hostends.h"
#include "statsave.h"
#include "tests/bios/bios_fixture.h"

namespace {

// The port is destroyed before the base class takes the machine down, and the pointer is cleared
// so that no later code finds the freed port through cm_mpu98.
class PortState : public BiosTest {
protected:
    OscfgGuard guard;

    void TearDown() override
    {
        commng_destroy(cm_mpu98);
        cm_mpu98 = nullptr;
        BiosTest::TearDown();
    }
};

TEST_F(PortState, MidiChannelsComeBackWithTheState)
{
    Fifo fifo;
    ASSERT_GE(fifo.rd, 0);
    commng_initialize();
    vq7oscfg.mpu.port = COMPORT_MIDI;
    std::snprintf(vq7oscfg.mpu.mout, sizeof(vq7oscfg.mpu.mout), "MIDI-OUT device");
    vq7oscfg.mpu.mdl[0] = '\0';
    std::snprintf(vq7oscfg.MIDIDEV[0], sizeof(vq7oscfg.MIDIDEV[0]), "%s", fifo.path.c_str());
    vq7oscfg.MIDIWAIT = 0;

    commng_destroy(cm_mpu98);
    cm_mpu98 = commng_create(COMCREATE_MPU98II, FALSE);
    ASSERT_EQ(cm_mpu98->connect, (UINT)COMCONNECT_MIDI);
    // Two running settings on different channels: B0h 07h 64h sets controller 7 of channel 0 to
    // 64h, and C3h 12h selects program 12h on channel 3.
    for (UINT8 b : {0xB0, 0x07, 0x64, 0xC3, 0x12}) {
        cm_mpu98->write(cm_mpu98, b);
    }
    // Bytes already sent are thrown away here and after the port is made anew, so what is read
    // after the load was sent by the load.
    fifo.drain();

    const std::string path = fifo.dir.path("state.sav");
    statsave_save(path.c_str());
    ASSERT_EQ(statsave_save_d(), 0);
    // the port forgets, as after a reset
    commng_destroy(cm_mpu98);
    cm_mpu98 = commng_create(COMCREATE_MPU98II, FALSE);
    fifo.drain();

    statsave_load(path.c_str());
    ASSERT_GE(statsave_load_d(), 0);
    ASSERT_NE(cm_mpu98, nullptr);
    ASSERT_EQ(cm_mpu98->connect, (UINT)COMCONNECT_MIDI);
    const std::vector<UINT8> out = fifo.drain();
    const std::vector<UINT8> replay = {0xB0, 0x07, 0x64, 0xC3, 0x12};
    ASSERT_GE(out.size(), replay.size());
    // Only the tail is compared, because loading may send other bytes ahead of the channel
    // records.
    EXPECT_EQ(std::vector<UINT8>(out.end() - (long)replay.size(), out.end()), replay);

    UINT8 *blk = reinterpret_cast<UINT8 *>(cm_mpu98->msg(cm_mpu98, COMMSG_GETFLAG, 0));
    ASSERT_NE(blk, nullptr);
    // Each channel takes 32 bytes after a 16-byte head: offset 24 holds channel 0's controller
    // value, offset 112 channel 3's program.
    EXPECT_EQ(blk[16 + 0 * 32 + 4 + 4], 0x64);
    EXPECT_EQ(blk[16 + 3 * 32 + 0], 0x12);
    std::free(blk);
}

}  // namespace
