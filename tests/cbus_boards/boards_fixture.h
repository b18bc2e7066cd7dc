// A bare machine with the sound-board dispatcher, and a communication port
// that records what a board sends.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "../sound/machine_fixture.h"
#include "../sound/sound_testutil.h"
#include "cbus/amd98.h"
#include "cbus/ct1741io.h"
#include "cbus/mpu98ii.h"
#include "cbus/smpu98.h"
#include "io/pit.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "sound/fmboard.h"
#include "sound/tms3631.h"
#include "x/commng.h"
#include "x/ext/opna.h"

// Gives the board tests a scripted port object and a machine on which one board at a time can be
// installed. FakeCommng keeps what a board sends in sent and feeds it from input; its callbacks
// find that state by casting self back. A test owns its fake and must clear the global port
// pointer before the fake goes away. BoardMachine prepares the generators without fitting a board,
// and install() then resets and binds the one asked for.
struct FakeCommng : _COMMNG {
    std::vector<UINT8> sent;
    std::deque<UINT8> input;
    UINT writeresult = 1;
    UINT8 stat = 0x00;
    int resets = 0;

    explicit FakeCommng(UINT conn = COMCONNECT_MIDI) {
        connect = conn;
        read = [](COMMNG self, UINT8* data) -> UINT {
            auto* f = static_cast<FakeCommng*>(self);
            // With nothing queued the caller's byte is left untouched and 0 is returned.
            if (f->input.empty()) {
                return 0;
            }
            *data = f->input.front();
            f->input.pop_front();
            return 1;
        };
        write = [](COMMNG self, UINT8 data) -> UINT {
            auto* f = static_cast<FakeCommng*>(self);
            // The byte is recorded even when writeresult is set to report a failure.
            f->sent.push_back(data);
            return f->writeresult;
        };
        writeretry = [](COMMNG) -> UINT { return 1; };
        beginblocktranster = [](COMMNG) {};
        endblocktranster = [](COMMNG) {};
        lastwritesuccess = [](COMMNG) -> UINT { return 1; };
        getstat = [](COMMNG self) -> UINT8 { return static_cast<FakeCommng*>(self)->stat; };
        msg = [](COMMNG self, UINT m, intptr_t) -> intptr_t {
            if (m == COMMSG_MIDIRESET) {
                static_cast<FakeCommng*>(self)->resets++;
            }
            return 0;
        };
        // Nothing is freed here, because the test that declared the fake owns it.
        release = [](COMMNG) {};
        lastdata = 0;
        lastdatafail = 0;
        lastdatatime = 0;
    }
};

class BoardMachine : public SoundMachine {
protected:
    void SetUp() override {
        SoundMachine::SetUp();
        // The old stream goes first, so that the new one and the chip generators below share RATE.
        sound_destroy();
        ASSERT_EQ(sound_create(RATE, 1000), (UINT)SUCCESS);
        sound_changeclock();
        enable_altfm = 0;
        dmac_reset(&vq7cfg);
        itimer_reset(&vq7cfg);
        nevent_reset(NEVENT_ITIMER);
        // no MIDI board unless a test fits one
        VQ7CFG nomidi = vq7cfg;
        // The flags are cleared in a copy, so vq7cfg stays as it was for tests that fit a MIDI
        // board.
        nomidi.mpuenable = 0;
        nomidi.smpuenable = 0;
        mpu98ii_reset(&nomidi);
        smpu98_reset(&nomidi);
        fmboard_construct();
        ct1741_initialize(RATE);
        tms3631_initialize(RATE);
        tms3631_setvol(vq7cfg.vol14);
        amd98_initialize(RATE);
    }
    void TearDown() override {
        fmboard_unbind();
        fmboard_destruct();
        amd98_deinitialize();
        SoundMachine::TearDown();
    }
    // Can be called repeatedly in one test. vq7cfg must already hold the board's settings, since
    // fmboard_reset() reads them.
    void install(SOUNDID id) {
        sound_reset();
        iocore_build();
        fmboard_reset(&vq7cfg, id);
        fmboard_bind();
    }
    // The register number goes to the base port and the value two ports above it.
    static void opn(UINT reg, UINT8 v, UINT base) {
        iocore_out8(base, reg);
        iocore_out8(base + 2, v);
    }
};
