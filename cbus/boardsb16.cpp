// Sound Blaster 16 (PC-98 form): every register at base | (register << 8);
// the OPL3 sound comes from a YMF262 core, the register file also goes to
// OPL3 record 1 for a real chip.
#include "cbus/boardsb16.h"

#include <cstring>
#include <initializer_list>

#include "cbus/ct1745io.h"
#include "cbus/opl3render.h"
#include "cbus/mpu98ii.h"
#include "cbus/smpu98.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "sound/fmboard.h"
#include "sound/sound.h"
#include "sound/ymf/ymf262.h"

// Connects the guest's Sound Blaster ports to a YMF262 core, a mirrored OPL3 record, the DSP, the
// mixer and a MIDI board. FM writes go to the core first and then to the record, while the core's
// samples are scaled by the mixer gains in the stream callback. Reset fills in the line, channel
// and base, and bind needs them for its port addresses. The core is created at the first bind,
// survives unbind and is released by finalize.
SB16 g_sb16;

namespace {

constexpr int YMF262_CLOCK = 14400000;

// The rate the core was created with; reset compares it with the new setting to decide whether the
// core can be kept.
int samplerate;
// Number of detection bytes matched so far, 0 to 4; 4 means the sequence is complete.
UINT seqpos;

// Returns a reference to the shared slot, so assigning to core() replaces or clears the core for
// every user of it.
ymf::Instance*& core() { return g_ymf_opl3[1]; }
POPL3 opl() { return &g_opl3[1]; }

void corewrite(int index, UINT8 dat) {
    // There is no core before the first bind or after a failed creation; writes are then dropped
    // and reads give 00h.
    if (core()) {
        YMF262Write(core(), index, dat);
    }
}

UINT8 coreread(int index) { return core() ? YMF262Read(core(), index) : 0x00; }

// The OPL3 detection sequence on registers 2 and 4: 60h, 80h, FFh, 21h.
void detect(UINT8 dat) {
    static constexpr UINT8 expect[4] = {0x60, 0x80, 0xff, 0x21};
    const UINT8 reg = opl()->s.addrl;
    // Writes to other registers leave the position alone, so they may fall between the steps.
    if (reg != 0x02 && reg != 0x04) {
        return;
    }
    if (seqpos < 4 && dat == expect[seqpos]) {
        seqpos++;
    } else {
        // A wrong byte that is itself 60h counts as a new first step: 60h, 80h, 60h leaves the
        // position at 1, not 0.
        seqpos = (dat == 0x60) ? 1 : 0;
    }
}

void sb16_o2000(UINT, UINT8 dat) {
    corewrite(0, dat);
    opl()->s.addrl = dat;
}

void sb16_o2100(UINT, UINT8 dat) {
    corewrite(1, dat);
    // Runs on the latched register number, so the address write must have come through sb16_o2000.
    detect(dat);
    opl3_writeRegister(opl(), opl()->s.addrl, dat);
}

void sb16_o2200(UINT, UINT8 dat) {
    corewrite(2, dat);
    opl()->s.addrh = dat;
}

void sb16_o2300(UINT, UINT8 dat) {
    corewrite(3, dat);
    opl3_writeExtendedRegister(opl(), opl()->s.addrh, dat);
}

// This pair reaches the core only: it moves neither the record's latch nor the detection position.
void sb16_o2800(UINT, UINT8 dat) { corewrite(0, dat); }
void sb16_o2900(UINT, UINT8 dat) { corewrite(1, dat); }

// After the full sequence the status reads C0h, the OPL's interrupt and timer 1 flags, until
// another write to register 2 or 4 moves the position off 4.
UINT8 sb16_i2000(UINT) { return (seqpos == 4) ? 0xc0 : coreread(0); }
UINT8 sb16_i2200(UINT) { return coreread(1); }
UINT8 sb16_i2800(UINT) { return coreread(0); }

void gameport_o(UINT, UINT8) {}
UINT8 gameport_i(UINT) { return 0xff; }

// The MPU-401 port: served by a fitted MIDI board, put into UART mode first.
template <class REC>
bool touart(REC& rec) {
    // The mode is forced again on every access, so a guest's change of mode on the MIDI board's
    // own ports does not last here. Callers try mpu98 first and smpu98 only if that is not fitted.
    if (!rec.enable) {
        return false;
    }
    rec.mode = MPU_MODE_UART;
    return true;
}

void sb16_o8000(UINT port, UINT8 dat) {
    if (touart(mpu98)) {
        mpu98ii_o0(port, dat);
    } else if (touart(smpu98)) {
        smpu98_o0(port, dat);
    }
}

UINT8 sb16_i8000(UINT port) {
    if (touart(mpu98)) {
        return mpu98ii_i0(port);
    }
    if (touart(smpu98)) {
        return smpu98_i0(port);
    }
    return 0x00;
}

void sb16_o8100(UINT port, UINT8 dat) {
    if (touart(mpu98)) {
        mpu98ii_o2(port, dat);
    } else if (touart(smpu98)) {
        smpu98_o2(port, dat);
    }
}

UINT8 sb16_i8100(UINT port) {
    if (touart(mpu98)) {
        // Clearing bit 6 reports the MPU-401 as ready to take a byte, so a guest waiting to send
        // is not held up.
        return mpu98ii_i2(port) & 0xbf;
    }
    if (touart(smpu98)) {
        return smpu98_i2(port) & 0xbf;
    }
    return 0x00;
}

// One port of the board; a null inp marks a port with no read handler of its own.
struct SBPORT {
    UINT offset;
    IOOUT out;
    IOINP inp;
};

// C8xxh to CBxxh repeat the handlers of 20xxh to 23xxh. Offsets are completed by sb16_port: 2000h
// with a base low byte of D2h becomes 20D2h.
constexpr SBPORT sbports[] = {
    {0x2000, sb16_o2000, sb16_i2000}, {0x2100, sb16_o2100, nullptr},
    {0x2200, sb16_o2200, sb16_i2200}, {0x2300, sb16_o2300, nullptr},
    {0x2800, sb16_o2800, sb16_i2800}, {0x2900, sb16_o2900, nullptr},
    {0xc800, sb16_o2000, sb16_i2000}, {0xc900, sb16_o2100, nullptr},
    {0xca00, sb16_o2200, sb16_i2200}, {0xcb00, sb16_o2300, nullptr},
    {0x0400, gameport_o, gameport_i}, {0x0500, gameport_o, gameport_i},
    {0x0600, gameport_o, gameport_i}, {0x0700, gameport_o, gameport_i},
    {0x8000, sb16_o8000, sb16_i8000}, {0x8100, sb16_o8100, sb16_i8100},
};

// IBM-PC addresses of the OPL3.
constexpr SBPORT atports[] = {
    {0x388, sb16_o2000, sb16_i2000}, {0x389, sb16_o2100, nullptr},
    {0x38a, sb16_o2200, sb16_i2200}, {0x38b, sb16_o2300, nullptr},
};

void attach(UINT port, const SBPORT& p) {
    iocore_attachout(port, p.out);
    if (p.inp) {
        iocore_attachinp(port, p.inp);
    }
}

void detach(UINT port) {
    iocore_detachout(port);
    iocore_detachinp(port);
}

void createcore() {
    core() = YMF262Init(YMF262_CLOCK, (int)vq7cfg.samplingrate);
    samplerate = (int)vq7cfg.samplingrate;
}

// FM output through the master and MIDI gains of the mixer.
void opl3gen_getpcm(void* hdl, SINT32* pcm, UINT count) {
    auto* chip = static_cast<ymf::Instance*>(hdl);
    // With v = 64 and all gains at 255, a sample of 1000 gives 128000 after both divisions and
    // 2000 after the shift. The result is added to what other streams have already mixed.
    const SINT64 v = (SINT64)vq7cfg.vol_fm * vq7cfg.vol_master / 100;
    const SINT64 ml = g_sb16.mixregexp[0x30];
    const SINT64 mr = g_sb16.mixregexp[0x31];
    const SINT64 fl = g_sb16.mixregexp[0x34];
    const SINT64 fr = g_sb16.mixregexp[0x35];
    ymf262_render(chip, pcm, count, [v, ml, mr, fl, fr](SINT32* out, SINT32 a, SINT32 b) {
        out[0] += (SINT32)((ml * ((2 * a * v * fl) / 255) / 255) >> 6);
        out[1] += (SINT32)((mr * ((2 * b * v * fr) / 255) / 255) >> 6);
    });
}

// A configured line or channel outside the board's choices is refused.
UINT8 checkedirq(UINT8 irq) {
    return (irq == 3 || irq == 5 || irq == 10 || irq == 12) ? irq : (UINT8)SB16_NONE;
}

UINT8 checkeddma(UINT8 ch) { return (ch == 0 || ch == 3) ? ch : (UINT8)SB16_NONE; }

} // namespace

void boardsb16_reset(const VQ7CFG* pConfig) {
    // Only an existing core is handled here: it is reset when the rate is unchanged and rebuilt
    // otherwise, since the rate is fixed at creation.
    if (core()) {
        if ((int)pConfig->samplingrate == samplerate) {
            YMF262ResetChip(core());
        } else {
            YMF262Shutdown(core());
            core() = YMF262Init(YMF262_CLOCK, (int)pConfig->samplingrate);
            samplerate = (int)pConfig->samplingrate;
        }
    }
    // Clears everything before dsp_info and leaves the DSP part to ct1741io_reset. The fields
    // below must be set after this.
    std::memset(&g_sb16, 0, offsetof(SB16, dsp_info));
    g_sb16.dmairq = checkedirq(pConfig->sndsb16irq);
    g_sb16.dmach = checkeddma(pConfig->sndsb16dma);
    g_sb16.base = pConfig->sndsb16io;
    ct1745_mixer_reset();
    ct1741io_reset();
    seqpos = 0;
}

void boardsb16_bind(void) {
    opl3_reset(opl(), OPL3_HAS_OPL3 | OPL3_HAS_OPL3L);
    ct1745io_bind();
    ct1741io_bind();
    for (const SBPORT& p : sbports) {
        attach(sb16_port(p.offset), p);
    }
    if (vq7cfg.sndsb16at) {
        for (const SBPORT& p : atports) {
            attach(p.offset, p);
        }
    }
    // Creation is tried twice; if both fail the ports still work but no FM stream is registered.
    if (core() == nullptr) {
        createcore();
        if (core() == nullptr) {
            createcore();
        }
    }
    if (core()) {
        // The stream holds the core pointer itself, so after a reset that rebuilds the core it has
        // to be registered again.
        sound_streamregist(core(), opl3gen_getpcm);
    }
    opl3_bind(opl());
}

void boardsb16_unbind(void) {
    ct1745io_unbind();
    ct1741io_unbind();
    for (const SBPORT& p : sbports) {
        // The addresses are worked out again from the base and the AT setting, so both must still
        // be what they were at bind.
        detach(sb16_port(p.offset));
    }
    if (vq7cfg.sndsb16at) {
        for (const SBPORT& p : atports) {
            detach(p.offset);
        }
    }
}

void boardsb16_finalize(void) {
    if (core()) {
        YMF262Shutdown(core());
        // Clearing the slot makes a second call harmless and lets the next bind create a new core.
        core() = nullptr;
    }
}

bool boardsb16_validstate(const SB16& rec) {
    // Wider than the check at reset: any line below 16 and any channel up to 3 pass, as does FFh
    // for none.
    const bool irq = rec.dmairq < 16 || rec.dmairq == SB16_NONE;
    const bool ch = rec.dmach <= 3 || rec.dmach == SB16_NONE;
    return irq && ch && ct1741_validstate(rec.dsp_info);
}

void boardsb16_loaded(void) {
    g_sb16.dsp_info.dma.bufsize = DSP_BUFSIZE;
    // FFh fails this test, so a board without a channel attaches nothing.
    if (g_sb16.dmach < 4) {
        dmac_attach(DMADEV_CT1741, g_sb16.dmach);
    }
}
