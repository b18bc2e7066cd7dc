// The port manager: which back end a port gets from its settings, and the
// null device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "hostends.h"

namespace {

// Checks which back end commng_create picks for a port id from the settings in vq7oscfg.
// expectnull describes the fallback, a null device that takes no bytes, delivers none and answers
// 0 to the messages tried here. The second argument of commng_create marks a call made at reset:
// host ports then give a null pointer instead of opening, while the null device and the printer
// adapter are returned either way.
void expectnull(COMMNG cm)
{
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->connect, (UINT)COMCONNECT_OFF);
    // A marker value: read must return 0 and also leave the caller's byte alone.
    UINT8 b = 0x5A;
    EXPECT_EQ(cm->read(cm, &b), 0u);
    EXPECT_EQ(b, 0x5A);
    EXPECT_EQ(cm->write(cm, 0x41), 0u);
    EXPECT_EQ(cm->writeretry(cm), 1u);
    EXPECT_EQ(cm->lastwritesuccess(cm), 1u);
    EXPECT_EQ(cm->getstat(cm), 0xF0);
    for (UINT m : {0u, 1u, 2u, 3u, 8u, 9u, 128u, 129u, 4000u}) {
        EXPECT_EQ(cm->msg(cm, m, 0), 0) << m;
    }
}

TEST(Commng, NullDevice)
{
    OscfgGuard guard;
    for (UINT id : {(UINT)COMCREATE_NULL, 7u, 0x1234u}) {
        SCOPED_TRACE(id);
        COMMNG cm = commng_create(id, FALSE);
        expectnull(cm);
        commng_destroy(cm);
        expectnull(cm);     // the null device outlives its release
        // The same pointer comes back for the reset call too, so the null device is one shared
        // object and not a fresh allocation.
        EXPECT_EQ(commng_create(id, TRUE), cm);
    }
    commng_destroy(nullptr);
    for (UINT id : {0u, 1u, 2u, 4u, 5u, 6u}) {
        SCOPED_TRACE(id);
        // Clears every port's selection, so whichever setting an id looks at, there is nothing to
        // open.
        for (COMCFG *c : {&vq7oscfg.com[0], &vq7oscfg.com[1], &vq7oscfg.com[2], &vq7oscfg.mpu, &vq7oscfg.smpuA,
                          &vq7oscfg.smpuB}) {
            c->port = COMPORT_NONE;
            c->direct = 0;
            std::snprintf(c->mout, sizeof(c->mout), "MIDI-OUT device");
        }
        expectnull(commng_create(id, FALSE));
        expectnull(commng_create(id, TRUE));
        vq7oscfg.com[0].port = 6;   // above the MIDI selector: nothing either
        vq7oscfg.mpu.port = 6;
        expectnull(commng_create(id, FALSE));
    }
}

TEST(Commng, HostPortsOpenOnFirstUseOnly)
{
    OscfgGuard guard;
    commng_initialize();
    // The pseudo-terminal and the pipe stand in for host devices, so no real hardware is needed.
    Pty pty;
    Fifo fifo;
    ASSERT_GE(pty.master, 0);
    ASSERT_GE(fifo.rd, 0);
    vq7oscfg.com[0].port = COMPORT_COM1;
    vq7oscfg.com[0].direct = 0;
    std::snprintf(vq7oscfg.com[0].mout, sizeof(vq7oscfg.com[0].mout), "%s", pty.name);
    vq7oscfg.smpuB.port = COMPORT_MIDI;
    std::snprintf(vq7oscfg.smpuB.mout, sizeof(vq7oscfg.smpuB.mout), "MIDI-OUT device");
    // The serial port takes its path from its own mout. For the MIDI port mout holds just the
    // selector text, and the path comes from MIDIDEVB[0].
    std::snprintf(vq7oscfg.MIDIDEVB[0], sizeof(vq7oscfg.MIDIDEVB[0]), "%s", fifo.path.c_str());

    // Both ports are fully configured at this point, so the null pointer comes from the reset flag
    // and not from a failed open.
    EXPECT_EQ(commng_create(COMCREATE_SERIAL, TRUE), nullptr);
    EXPECT_EQ(commng_create(COMCREATE_SMPU98_B, TRUE), nullptr);

    COMMNG ser = commng_create(COMCREATE_SERIAL, FALSE);
    EXPECT_EQ(ser->connect, 2u);
    COMMNG midi = commng_create(COMCREATE_SMPU98_B, FALSE);
    EXPECT_EQ(midi->connect, (UINT)COMCONNECT_MIDI);
    // only the MIDI port keeps a state for save states
    EXPECT_EQ(ser->msg(ser, COMMSG_GETFLAG, 0), 0);
    // The message result is an integer carrying a pointer to a heap block, which the caller frees.
    COMFLAG flag = reinterpret_cast<COMFLAG>(midi->msg(midi, COMMSG_GETFLAG, 0));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->size, 528u);
    EXPECT_EQ(flag->sig, COMSIG_MIDI);
    std::free(flag);
    commng_destroy(ser);
    commng_destroy(midi);
}

TEST(Commng, PrinterGetsTheAdapterWhenFitted)
{
    OscfgGuard guard;
    vq7oscfg.jastsnd = 0;
    expectnull(commng_create(COMCREATE_PRINTER, FALSE));
    vq7oscfg.jastsnd = 1;
    // The adapter opens no host device, so unlike the serial and MIDI ports it must be created
    // even at reset.
    for (BOOL onreset : {FALSE, TRUE}) {
        COMMNG cm = commng_create(COMCREATE_PRINTER, onreset);
        ASSERT_NE(cm, nullptr);
        EXPECT_EQ(cm->connect, (UINT)COMCONNECT_PARALLEL);
        EXPECT_EQ(cm->msg(cm, COMMSG_GETFLAG, 0), 0);
        commng_destroy(cm);
    }
}

}  // namespace
