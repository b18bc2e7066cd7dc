// PC-9801-118: the OPN3 group at port-table slot 4, the OPL3 at slot 9 with
// its sound from a YMF262 core, the ID port at slot 1 and the control and
// identification ports the board's drivers probe.
#include "cbus/board118.h"

#include <cstring>

#include "cbus/cs4231io.h"
#include "cbus/opl3render.h"
#include "cbus/opnport.h"
#include "io/iocore.h"
#include "sound/fmtimer.h"
#include "sound/sound.h"
#include "sound/soundrom.h"
#include "sound/ymf/ymf262.h"

namespace {

// Connects guest port accesses to two FM chips and to a set of small latches that answer
// identification reads. Register state is kept in the shared g_opna and g_opl3 records, while OPL3
// writes are also forwarded to the core in g_ymf_opl3[0], which a stream callback renders. Reset
// picks the OPNA record from the sound ID and adjusts the cs4231 port table; bind then attaches
// handlers at the addresses in that table. Unbind reads the same table, so its entries must not
// change between the two. The core outlives unbind and is freed by board118_finalize.
constexpr int YMF262_CLOCK = 14400000;

int opna_idx;
int a460_soundid = 0x80;
// Rate the core was created with; reset compares it with the configured rate to decide between
// rebuilding the core and resetting it.
int samplerate;
UINT8 ymf701;
UINT8 sound118 = 0x05;
UINT8 control118;
// Last codec register values seen by the stream callback. The start value 0xff has the mute bit
// set, which agrees with the zero volumes below.
SINT32 oplfm_softvolumereg_L = 0xff;
SINT32 oplfm_softvolumereg_R = 0xff;
SINT32 oplfm_softvolume_L;
SINT32 oplfm_softvolume_R;

POPNA opn3() { return &g_opna[opna_idx]; }
POPL3 opl() { return &g_opl3[0]; }
// Returns a reference so that callers can replace or clear the pointer.
ymf::Instance*& core() { return g_ymf_opl3[0]; }

bool ismatex(SOUNDID id) {
    return id == SOUNDID_MATE_X_PCM || id == SOUNDID_PC_9801_86_WSS ||
           id == SOUNDID_PC_9801_86_WSS_SB16 || id == SOUNDID_WSS_SB16;
}

bool with86(SOUNDID id) {
    return id == SOUNDID_PC_9801_86_118_SB16 || id == SOUNDID_PC_9801_86_118;
}

// The index picks both the g_opna record and, in reset, the matching pair of FM timer events.
int idxof(SOUNDID id) {
    switch (id) {
    case SOUNDID_PC_9801_86_WSS_SB16:
    case SOUNDID_PC_9801_86_118_SB16:
    case SOUNDID_PC_9801_86_WSS:
    case SOUNDID_PC_9801_86_118:
    case SOUNDID_WAVESTAR:
        return 1;
    default:
        return 0;
    }
}

// Bits 6-7 carry the IRQ choice and bit 4 marks it as present: IRQ 12 gives 0xc0 | 0x10 = 0xd0. An
// IRQ outside the four gives 0.
UINT irqbyte(UINT irq) {
    switch (irq) {
    case 3:
        return 0x10;
    case 10:
        return 0x90;
    case 12:
        return 0xd0;
    case 13:
        return 0x50;
    default:
        return 0x00;
    }
}

UINT timerbyte(const VQ7CFG* cfg, SOUNDID id) {
    if (!with86(id)) {
        return irqbyte(cfg->snd118irqf);
    }
    // Bits 2-3 of snd86opt select the 86 board's IRQ. If this board is set to the same one it
    // moves to IRQ 3, or to IRQ 12 when the clash is on 3. With both bits set and snd118irqp at
    // 12, the result is 0x10, which is IRQ 3.
    static constexpr UINT irq86[4] = {3, 10, 13, 12};
    const UINT i86 = irq86[(cfg->snd86opt >> 2) & 3];
    if (cfg->snd118irqp == i86) {
        return (i86 == 3) ? 0xd0 : 0x10;
    }
    return irqbyte(cfg->snd118irqp);
}

// The port templates take the record index as a constant, so the run-time index has to be turned
// into one of the two instances here.
void extendchannel(UINT enable) {
    if (opna_idx == 1) {
        opn86port<1>::extendchannel(enable);
    } else {
        opn86port<0>::extendchannel(enable);
    }
}

// ---- OPN3 ------------------------------------------------------------------------

void ymf_o188(UINT, UINT8 dat) {
    POPNA opna = opn3();
    opna->s.addrl = dat;
    // Clearing addrh selects the low bank: ymf_o18a then writes registers and ymf_o18e only
    // latches its byte, until ymf_o18c sets addrh to 1.
    opna->s.addrh = 0;
    opna->s.data = dat;
}

void ymf_o18a(UINT, UINT8 dat) {
    POPNA opna = opn3();
    opna->s.data = dat;
    // With the upper bank selected the byte is only latched, for ymf_i18a to read back.
    if (opna->s.addrh != 0) {
        return;
    }
    if (opna->s.addrl == 0x27) {
        // the CSM bit does not exist on this chip
        dat &= 0x7f;
        // Bit 6 switches the third channel's extended operation, and the masked byte still goes to
        // the register: 0xc0 is written as 0x40 with extop nonzero.
        opna->opngen.opnch[2].extop = dat & 0x40;
    }
    opna_writeRegister(opna, opna->s.addrl, dat);
}

void ymf_o18c(UINT, UINT8 dat) {
    POPNA opna = opn3();
    // While the extension is off, upper bank selects and data are ignored and the low bank
    // selection stays as it was.
    if (opna->s.extend) {
        opna->s.addrl = dat;
        opna->s.addrh = 1;
        opna->s.data = dat;
    }
}

void ymf_o18e(UINT, UINT8 dat) {
    POPNA opna = opn3();
    if (opna->s.extend) {
        opna->s.data = dat;
        if (opna->s.addrh == 1) {
            opna_writeExtendedRegister(opna, opna->s.addrl, dat);
        }
    }
}

UINT8 ymf_i188(UINT) {
    // Codec registers are addressed by index here, so cs4231.reg must stay a plain run of bytes in
    // register order.
    const UINT8* reg = reinterpret_cast<const UINT8*>(&cs4231.reg);
    UINT8 ret = opn3()->s.status;
    // Merges the codec's interrupt into the OPN status: register 10 bit 1 enables interrupts, and
    // bits 4-6 of register 24 are its pending playback, capture and timer flags.
    if ((reg[10] & 0x02) && (reg[24] & 0x70)) {
        ret |= 0x02;
    }
    return ret;
}

UINT8 ymf_i18a(UINT) {
    POPNA opna = opn3();
    return (opna->s.addrh != 0) ? opna->s.data : opnboard_readdata(opna);
}

UINT8 ymf_i18c(UINT) {
    POPNA opna = opn3();
    return opna->s.extend ? (opna->s.status & 0x03) : 0xff;
}

constexpr IOOUT ymf_o[4] = {ymf_o188, ymf_o18a, ymf_o18c, ymf_o18e};
constexpr IOINP ymf_i[4] = {ymf_i188, ymf_i18a, ymf_i18c, nullptr};

// ---- OPL3 ------------------------------------------------------------------------

void corewrite(int index, UINT8 dat) {
    // There is no core before the first bind or after finalize; the write is then dropped, though
    // the handlers for data ports still update the g_opl3 record.
    if (core()) {
        YMF262Write(core(), index, dat);
    }
}

UINT8 coreread(int index) { return core() ? YMF262Read(core(), index) : 0x00; }

void sb16_o20d2(UINT, UINT8 dat) {
    opl()->s.addrl = dat;
    corewrite(0, dat);
}

void sb16_o21d2(UINT, UINT8 dat) {
    opl3_writeRegister(opl(), opl()->s.addrl, dat);
    corewrite(1, dat);
}

void sb16_o22d2(UINT, UINT8 dat) {
    opl()->s.addrh = dat;
    corewrite(2, dat);
}

void sb16_o23d2(UINT, UINT8 dat) {
    opl3_writeExtendedRegister(opl(), opl()->s.addrh, dat);
    corewrite(3, dat);
}

UINT8 sb16_i20d2(UINT) { return coreread(0); }
UINT8 sb16_i22d2(UINT) { return coreread(1); }

// Bit 7 mutes; otherwise the low five bits are an attenuation that is inverted to a gain of 0-31.
// A value of 0x08 gives 23, and 0x1f gives 0.
SINT32 softvolume(UINT8 reg) { return (reg & 0x80) ? 0 : ((~reg) & 0x1f); }

void opl3gen_getpcm2(void* hdl, SINT32* pcm, UINT count) {
    auto* chip = static_cast<ymf::Instance*>(hdl);
    // Read once per call, so a changed volume setting applies from the next block. The 64-bit type
    // carries through the products below and keeps them from overflowing.
    const SINT64 gain = (SINT64)vq7cfg.vol_fm * vq7cfg.vol_master / 100;
    if (cs4231.devvolume[0x30] != oplfm_softvolumereg_L) {
        oplfm_softvolumereg_L = cs4231.devvolume[0x30];
        oplfm_softvolume_L = softvolume(cs4231.devvolume[0x30]);
    }
    if (cs4231.devvolume[0x31] != oplfm_softvolumereg_R) {
        oplfm_softvolumereg_R = cs4231.devvolume[0x31];
        oplfm_softvolume_R = softvolume(cs4231.devvolume[0x31]);
    }
    ymf262_render(chip, pcm, count, [gain](SINT32* out, SINT32 l, SINT32 r) {
        // Adds to what other streams have already put in the buffer. With soft volume 31, gain 64
        // and a sample of 100, the sum grows by (31 * 12800) >> 10 = 387.
        out[0] += (SINT32)((oplfm_softvolume_L * (gain * (2 * l))) >> 10);
        out[1] += (SINT32)((oplfm_softvolume_R * (gain * (2 * r))) >> 10);
    });
}

void createcore() {
    core() = YMF262Init(YMF262_CLOCK, (int)vq7cfg.samplingrate);
    samplerate = (int)vq7cfg.samplingrate;
}

// ---- ID and control ports ---------------------------------------------------------

void ymf_oa460(UINT, UINT8 dat) {
    // The whole byte is stored, but bit 0 alone switches the extended FM channels and shows up
    // again in ymf_ia460.
    cs4231.extfunc = dat;
    extendchannel(dat & 1);
}

UINT8 ymf_ia460(UINT) { return (UINT8)(a460_soundid | (cs4231.extfunc & 1)); }

void csctrl_o148e(UINT, UINT8 dat) { sound118 = dat; }
UINT8 csctrl_i148e(UINT) { return sound118; }
void csctrl_o148f(UINT, UINT8 dat) { control118 = dat; }

UINT8 csctrl_i148f(UINT) {
    switch (sound118) {
    case 0x00:
        return 0xf3;
    case 0x05:
        // Bit 3 of the control byte is ignored in this test, so 0x04 and 0x0c both answer 0x04. Of
        // the remaining values, zero answers 0x00 and the others 0xff.
        if ((control118 & 0xf7) == 0x04) {
            return 0x04;
        }
        return control118 ? 0xff : 0x00;
    case 0x21:
    case 0x04:
        return 0x00;
    case 0xff:
        return 0x05;
    default:
        return 0xff;
    }
}

void wss_o548e(UINT, UINT8 dat) { ymf701 = dat; }
UINT8 wss_i548e(UINT) { return ymf701; }

UINT8 wss_i548f(UINT) {
    switch (ymf701) {
    case 0x00:
        return 0xe8;
    case 0x01:
        return 0xfe;
    case 0x02:
        return 0x40;
    case 0x03:
        return 0x30;
    case 0x04:
        return 0xff;
    case 0x20:
        return 0x04;
    case 0x40:
        return 0x20;
    default:
        return 0x00;
    }
}

UINT8 csctrl_i486(UINT) { return 0x00; }

UINT8 wss_i881e(UINT) {
    if (!ismatex(g_nSoundID)) {
        return 0xdc;
    }
    const UINT irq = cs4231.dmairq;
    // The value less one goes into the bits from 3 up, and bit 7 is added for 2 and 3: 1 gives
    // 0x64, 2 gives 0xec, 3 gives 0xf4.
    return (UINT8)(((irq - 1) << 3) | ((irq == 2 || irq == 3) ? 0xe4 : 0x64));
}

#if defined(VQ7_IA32)
void gameport_o1480(UINT, UINT8) {}
UINT8 gameport_i1480(UINT) { return 0xff; }
#endif

void attach2(UINT port, IOOUT out, IOINP inp) {
    iocore_attachout(port, out);
    iocore_attachinp(port, inp);
}

void detach2(UINT port) {
    iocore_detachout(port);
    iocore_detachinp(port);
}

} // namespace

void board118_reset(const VQ7CFG* pConfig) {
    const SOUNDID id = g_nSoundID;
    opna_idx = idxof(id);
    POPNA opna = opn3();
    opna_reset(opna, 0x9f);
    // Codec-only IDs skip the FM timers, the OPL3 and, further down, the ROM and the core.
    if (!ismatex(id)) {
        const NEVENTID ta = (opna_idx == 1) ? NEVENT_FMTIMER2A : NEVENT_FMTIMERA;
        const NEVENTID tb = (opna_idx == 1) ? NEVENT_FMTIMER2B : NEVENT_FMTIMERB;
        opna_timer(opna, timerbyte(pConfig, id), ta, tb);
        opl3_reset(opl(), OPL3_HAS_OPL3 | OPL3_HAS_OPL3L);
        opngen_setcfg(&opna->opngen, 3, OPN_STEREO | 0x38);
    }
    cs4231io_reset();
    if (with86(id)) {
        // When the 86 board occupies this board's configured port, the OPN3 group moves up by
        // 0x100, so a slot 4 of 0x188 becomes 0x288. Bind has to attach after this shift.
        const UINT port86 = (pConfig->snd86opt & 0x01) ? 0x188 : 0x288;
        if (pConfig->snd118io == port86) {
            cs4231.port[4] = (UINT16)(cs4231.port[4] + 0x100);
        }
        cs4231.extfunc |= 0x01;
        // Opens the upper bank handlers from the start, and the next line replaces the
        // three-channel setup above with six channels.
        opna->s.extend = 1;
        opngen_setcfg(&opna->opngen, 6, OPN_STEREO | 0x07);
    }
    if (!ismatex(id)) {
        if (pConfig->snd118rom && !with86(id)) {
            soundrom_load(0xcc000, "118");
        }
        fmboard_extreg(extendchannel);
        if (core()) {
            // The rate is fixed when a core is created, so a new rate needs a new instance. The
            // stream callback gets its pointer from bind, which must therefore run again after a
            // rebuild.
            if ((int)pConfig->samplingrate != samplerate) {
                YMF262Shutdown(core());
                core() = YMF262Init(YMF262_CLOCK, (int)pConfig->samplingrate);
                samplerate = (int)pConfig->samplingrate;
            } else {
                YMF262ResetChip(core());
            }
        }
    }
    if (id == SOUNDID_WAVESTAR) {
        cs4231.devvolume[255] = 15;
        const UINT master = pConfig->vol_master;
        // Volumes are percentages of the master: an FM level of 64 with a master of 50 gives 32.
        const UINT fm = pConfig->vol_fm * master / 100;
        const UINT ssg = master * (pConfig->vol_ssg * 15 / 15) / 100;
        const UINT rhythm = master * (pConfig->vol_rhythm * 15 / 15) / 100;
        opngen_setvol(fm);
        psggen_setvol(ssg);
        rhythm_setvol(rhythm);
        if (pConfig->usealtfm) {
            opna_altfm_setallvolumeFM_linear((int)fm);
            opna_altfm_setallvolumePSG_linear((int)ssg);
            opna_altfm_setallvolumeRhythmTotal_linear((int)rhythm);
        }
    }
}

void board118_bind() {
    const SOUNDID id = g_nSoundID;
    cs4231io_bind();
    opna_idx = idxof(id);
    if (ismatex(id)) {
        a460_soundid = vq7cfg.sndwssid;
        attach2(cs4231.port[1], ymf_oa460, ymf_ia460);
        iocore_attachinp(0x881e, wss_i881e);
        return;
    }
    if (id == SOUNDID_WAVESTAR) {
        a460_soundid = 0x41;
        return;
    }
    a460_soundid = vq7cfg.snd118id;
    // Zero in slot 4 means the OPN3 has no ports; unbind makes the same test.
    if (cs4231.port[4]) {
        opna_bind(opn3());
        cbuscore_attachsndex(cs4231.port[4], ymf_o, ymf_i);
    }
#if defined(VQ7_IA32)
    if (vq7cfg.gameport) {
        for (UINT p = 0x1480; p < 0x1488; p++) {
            attach2(p, gameport_o1480, gameport_i1480);
        }
    }
#endif
    const UINT opl3port = cs4231.port[9];
    attach2(opl3port, sb16_o20d2, sb16_i20d2);
    iocore_attachout(opl3port + 1, sb16_o21d2);
    attach2(opl3port + 2, sb16_o22d2, sb16_i22d2);
    iocore_attachout(opl3port + 3, sb16_o23d2);
    // A core left from an earlier bind is reused, since unbind does not free it.
    if (core() == nullptr) {
        createcore();
    }
    if (core()) {
        sound_streamregist(core(), opl3gen_getpcm2);
    }
    opl3_bind(opl());
    attach2(cs4231.port[1], ymf_oa460, ymf_ia460);
    attach2(cs4231.port[14], csctrl_o148e, csctrl_i148e);
    attach2(cs4231.port[14] + 1, csctrl_o148f, csctrl_i148f);
    attach2(cs4231.port[6], wss_o548e, wss_i548e);
    iocore_attachinp(cs4231.port[6] + 1, wss_i548f);
    iocore_attachinp(cs4231.port[11] + 6, csctrl_i486);
    iocore_attachinp(0x881e, wss_i881e);
}

void board118_unbind() {
    const SOUNDID id = g_nSoundID;
    cs4231io_unbind();
    if (ismatex(id) || id == SOUNDID_WAVESTAR) {
        detach2(cs4231.port[1]);
    } else {
        if (cs4231.port[4]) {
            cbuscore_detachsndex(cs4231.port[4]);
        }
#if defined(VQ7_IA32)
        if (vq7cfg.gameport) {
            for (UINT p = 0x1480; p < 0x1488; p++) {
                detach2(p);
            }
        }
#endif
        const UINT opl3port = cs4231.port[9];
        detach2(opl3port);
        // Removes the write handlers of the upper three ports; the read handler at +2 needs the
        // separate detach2 below.
        for (UINT i = 1; i < 4; i++) {
            iocore_detachout(opl3port + i);
        }
        detach2(opl3port + 2);
        detach2(cs4231.port[1]);
        detach2(cs4231.port[14]);
        detach2(cs4231.port[14] + 1);
        detach2(cs4231.port[6]);
        iocore_detachinp(cs4231.port[6] + 1);
        iocore_detachinp(cs4231.port[11] + 6);
    }
    iocore_detachinp(0x881e);
}

void board118_finalize() {
    if (core()) {
        YMF262Shutdown(core());
        // The null pointer makes the next bind create a new core, and a second finalize does
        // nothing.
        core() = nullptr;
    }
}
