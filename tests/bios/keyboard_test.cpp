// The keyboard 8251: byte pacing, the queues and the reset line.
#include "bios_fixture.h"
#include "cpucore.h"
#include "io/iocore.h"
#include "io/keyboard.h"
#include "io/pic.h"
#include "keystat.h"

namespace {

// Each test starts from a fresh keyboard state with its ports bound, so a sent byte moves only
// when the test advances the clock.
class Keyboard : public BiosTest {
protected:
    void SetUp() override
    {
        BiosTest::SetUp();
        keystat_initialize();
        keyboard_reset(&vq7cfg);
        keyboard_bind();
    }

    // Bytes the guest reads, one per byte time.
    std::vector<UINT8> receive(UINT count)
    {
        std::vector<UINT8> got;
        for (UINT i = 0; i < count; i++) {
            advanceclock(keybrd.xferclock);
            // Bit 1 of the status port says a byte is waiting. A byte time without one adds
            // nothing, so the result can be shorter than count.
            if (iocore_inp8(0x43) & 0x02) {
                got.push_back(iocore_inp8(0x41));
            }
        }
        return got;
    }
};

}  // namespace

TEST_F(Keyboard, ByteTimeFollowsTheProcessorClock)
{
    pccore.baseclock = 2457600;
    pccore.multiple = 8;
    keyboard_changeclock();
    // 2457600 * 8 / 1920 = 10240 clocks for each byte.
    EXPECT_EQ(keybrd.xferclock, 10240u);
    // a multiple whose clock does not fit 32 bits
    pccore.multiple = 2048;
    keyboard_changeclock();
    // 2457600 * 2048 is 5033164800, more than 32 bits hold, so the product is formed in 64 bits
    // and only the quotient, 2621440, is narrowed.
    EXPECT_EQ(keybrd.xferclock, (UINT32)(2457600ull * 2048 / 1920));
}

TEST_F(Keyboard, BytesArriveOnePerByteTimeWithIrq1)
{
    keyboard_send(0x1D);
    keyboard_send(0x9D);
    advanceclock(keybrd.xferclock - 1);
    EXPECT_FALSE(iocore_inp8(0x43) & 0x02);
    advanceclock(1);
    EXPECT_TRUE(iocore_inp8(0x43) & 0x02);
    EXPECT_TRUE(pic.pi[0].irr & 0x02);
    EXPECT_EQ(iocore_inp8(0x41), 0x1D);
    // Reading the data port also withdraws the IRQ 1 request.
    EXPECT_FALSE(pic.pi[0].irr & 0x02);
    EXPECT_EQ(receive(2), std::vector<UINT8>({0x9D}));
    // status always shows the transmitter ready and DSR
    EXPECT_EQ(iocore_inp8(0x43) & 0x85, 0x85);
}

TEST_F(Keyboard, UnreadByteIsNotOverwrittenButIrqRepeats)
{
    keyboard_send(0x01);
    keyboard_send(0x02);
    advanceclock(keybrd.xferclock);
    // Clearing the request by hand means that the one seen a byte time later must be a new one for
    // the same unread byte.
    pic_resetirq(1);
    advanceclock(keybrd.xferclock);
    EXPECT_TRUE(pic.pi[0].irr & 0x02);
    EXPECT_EQ(iocore_inp8(0x41), 0x01);
}

TEST_F(Keyboard, OverrunAfter128Bytes)
{
    // The clock stands still here, so nothing leaves the queue and the 129th byte finds all 128
    // places taken.
    for (UINT i = 0; i < 129; i++) {
        keyboard_send((UINT8)i);
    }
    EXPECT_EQ(keybrd.buffers, 128u);
    EXPECT_TRUE(iocore_inp8(0x43) & 0x10);
    iocore_out8(0x43, 0x16);  // error reset
    EXPECT_FALSE(iocore_inp8(0x43) & 0x10);
}

TEST_F(Keyboard, RepliesGoFirstAndAcknowledgeReplacesThem)
{
    keyboard_send(0x1D);
    keyboard_ctrl(0xA0);
    keyboard_ctrl(0x83);
    keyboard_ctrl(0x80);
    keyboard_ctrl(0xFA);
    // FAh has thrown out A0h, 83h and 80h, and it still overtakes the key code queued before it.
    EXPECT_EQ(receive(3), std::vector<UINT8>({0xFA, 0x1D}));
}

TEST_F(Keyboard, ResetLineEmptiesQueuesAndResendsHeldKeys)
{
    keystat_senddata(0x1D);  // A held
    keyboard_send(0x11);
    keyboard_ctrl(0xFA);
    iocore_out8(0x43, 0x08);
    iocore_out8(0x43, 0x00);
    EXPECT_EQ(keybrd.ctrls, 0u);
    // 11h and FAh are gone. 1Dh comes back once because keystat still holds that key down.
    EXPECT_EQ(receive(3), std::vector<UINT8>({0x1D}));
}

TEST_F(Keyboard, CommandsGoToTheKeyboardWhenTransmitting)
{
    iocore_out8(0x43, 0x00);
    iocore_out8(0x41, 0x4E);
    // With the transmitter off, the byte written to the data port is stored as the mode and not
    // passed on as a command.
    EXPECT_EQ(keybrd.mode, 0x4E);
    iocore_out8(0x43, 0x01);  // transmitter on
    iocore_out8(0x41, 0x9F);
    EXPECT_EQ(receive(4), std::vector<UINT8>({0xFA, 0xA0, 0x80}));
}
