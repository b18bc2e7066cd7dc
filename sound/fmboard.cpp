// Sound-board dispatcher: shared chip records, board reset/bind by SOUNDID,
// generator volumes, the joystick read of the OPN boards and the -86 family's
// extended-mode switch.
#include "cbus/amd98.h"
#include "cbus/board118.h"
#include "cbus/board14.h"
#include "cbus/board26k.h"
#include "cbus/board86.h"
#include "cbus/boardlol.h"
#include "cbus/boardmo.h"
#include "cbus/boardpx.h"
#include "cbus/boardsb16.h"
#include "cbus/boardso.h"
#include "cbus/boardspb.h"
#include "cbus/boardx2.h"
#include "generic/keydisp.h"
#include "keystat.h"
#include "sound/beep.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "sound/pcm86.h"
#include "sound/sound.h"
#include "sound/soundrom.h"
#include "x/ext/opna.h"
#include "x/soundmng.h"

// Holds the chip records that the sound boards share and routes reset, bind and unbind to the
// configured board. fmboard_reset clears the shared state, looks the identifier up in a table and
// stores it in g_nSoundID; bind, unbind and the volume code then work from that stored value.
// Combined boards are table rows whose functions call several boards in turn. The file also turns
// the user's volume settings into generator volumes and answers joystick reads.
SOUNDID g_nSoundID;
OPNA g_opna[FMBOARD_OPNA_MAX];
OPL3 g_opl3[FMBOARD_OPL3_MAX];
ymf::Instance* g_ymf_opl3[FMBOARD_OPL3_MAX];
_PCM86 g_pcm86;
_CS4231 cs4231;

namespace {

// Optional handler: fmboard_reset clears it and fmboard_extreg installs it.
FMBOARDEXTFN extfn;
// Flips between 0x00 and 0xf0 on each joystick read to pace the rapid fire.
UINT8 s_rapids;

// The three pointers are called without a null check, so a row with nothing to do for a step needs
// an empty function such as resetnone or nothing.
struct BOARDROW {
    SOUNDID id;
    void (*reset)(const VQ7CFG* cfg);
    void (*bind)();
    void (*unbind)();
};

// The wrappers fix the extra argument of a board's reset so that it fits the table's signature.
void reset86(const VQ7CFG* cfg) { board86_reset(cfg, FALSE); }
void reset86adpcm(const VQ7CFG* cfg) { board86_reset(cfg, TRUE); }
void resetnone(const VQ7CFG* cfg) { (void)cfg; }
void resetspb(const VQ7CFG* cfg) { boardspb_reset(cfg, 0); }
void resetspb86(const VQ7CFG* cfg) {
    boardspb_reset(cfg, 1);
    board86_reset(cfg, FALSE);
}
void bindspb86() {
    boardspb_bind();
    board86_bind();
}
// Unbinds in the reverse of the order in bindspb86.
void unbindspb86() {
    board86_unbind();
    boardspb_unbind();
}
void resetso(const VQ7CFG* cfg) { boardso_reset(cfg, FALSE); }
void resetsov(const VQ7CFG* cfg) { boardso_reset(cfg, TRUE); }
void resetamd98(const VQ7CFG* cfg) {
    (void)cfg;
    amd98_reset();
}

// The combinations: SB16 first, then the -118 (or its codec), then the -86.
template <void (*R1)(const VQ7CFG*), void (*R2)(const VQ7CFG*), void (*R3)(const VQ7CFG*)>
void reset3(const VQ7CFG* cfg) {
    // The order matters where boards touch the same shared records, because a later reset
    // overwrites what an earlier one set.
    R1(cfg);
    R2(cfg);
    R3(cfg);
}
// The same template serves bind and unbind, so the combined rows unbind in their binding order,
// not in reverse.
template <void (*F1)(), void (*F2)(), void (*F3)()>
void run3(void) {
    F1();
    F2();
    F3();
}
void nothing() {}

// The combinations whose board code exists. The -14's reset runs for every
// identifier (below); its row only binds.
constexpr BOARDROW boards[] = {
    {SOUNDID_PC_9801_14, resetnone, board14_bind, board14_unbind},
    {SOUNDID_PC_9801_26K, board26k_reset, board26k_bind, board26k_unbind},
    {SOUNDID_PC_9801_86, reset86, board86_bind, board86_unbind},
    {SOUNDID_PC_9801_86_26K, boardx2_reset, boardx2_bind, boardx2_unbind},
    {SOUNDID_PC_9801_86_ADPCM, reset86adpcm, board86_bind, board86_unbind},
    {SOUNDID_SPEAKBOARD, resetspb, boardspb_bind, boardspb_unbind},
    {SOUNDID_LITTLEORCHESTRAL, boardlol_reset, boardlol_bind, boardlol_unbind},
    {SOUNDID_86_SPEAKBOARD, resetspb86, bindspb86, unbindspb86},
    {SOUNDID_MMORCHESTRA, boardmo_reset, boardmo_bind, boardmo_unbind},
    {SOUNDID_PX1, boardpx1_reset, boardpx1_bind, boardpx1_unbind},
    {SOUNDID_SOUNDORCHESTRA, resetso, boardso_bind, boardso_unbind},
    {SOUNDID_SPARKBOARD, boardspr_reset, boardspr_bind, boardspr_unbind},
    {SOUNDID_PX2, boardpx2_reset, boardpx2_bind, boardpx2_unbind},
    {SOUNDID_AMD98, resetamd98, amd98_bind, amd98_unbind},
    {SOUNDID_SOUNDORCHESTRAV, resetsov, boardso_bind, boardso_unbind},
    {SOUNDID_PC_9801_118, board118_reset, board118_bind, board118_unbind},
    {SOUNDID_MATE_X_PCM, board118_reset, board118_bind, board118_unbind},
    {SOUNDID_SB16, boardsb16_reset, boardsb16_bind, boardsb16_unbind},
    {SOUNDID_PC_9801_86_WSS_SB16, reset3<boardsb16_reset, board118_reset, reset86adpcm>,
     run3<boardsb16_bind, board118_bind, board86_bind>,
     run3<boardsb16_unbind, board118_unbind, board86_unbind>},
    {SOUNDID_WSS_SB16, reset3<boardsb16_reset, board118_reset, resetnone>,
     run3<boardsb16_bind, board118_bind, nothing>,
     run3<boardsb16_unbind, board118_unbind, nothing>},
    {SOUNDID_PC_9801_86_SB16, reset3<boardsb16_reset, reset86adpcm, resetnone>,
     run3<boardsb16_bind, board86_bind, nothing>,
     run3<boardsb16_unbind, board86_unbind, nothing>},
    {SOUNDID_PC_9801_118_SB16, reset3<boardsb16_reset, board118_reset, resetnone>,
     run3<boardsb16_bind, board118_bind, nothing>,
     run3<boardsb16_unbind, board118_unbind, nothing>},
    {SOUNDID_PC_9801_86_118_SB16, reset3<boardsb16_reset, board118_reset, reset86adpcm>,
     run3<boardsb16_bind, board118_bind, board86_bind>,
     run3<boardsb16_unbind, board118_unbind, board86_unbind>},
    {SOUNDID_PC_9801_86_WSS, reset3<board118_reset, reset86adpcm, resetnone>,
     run3<board118_bind, board86_bind, nothing>, run3<board118_unbind, board86_unbind, nothing>},
    {SOUNDID_PC_9801_86_118, reset3<board118_reset, reset86adpcm, resetnone>,
     run3<board118_bind, board86_bind, nothing>, run3<board118_unbind, board86_unbind, nothing>},
    {SOUNDID_WAVESTAR, reset3<board118_reset, reset86, resetnone>,
     run3<board118_bind, board86_bind, nothing>, run3<board118_unbind, board86_unbind, nothing>},
};

// Returns null for an identifier without a row; callers treat that as no board.
const BOARDROW* findboard(SOUNDID id) {
    for (const auto& row : boards) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

void fmboard_construct() {
    for (auto& o : g_opna) {
        opna_construct(&o);
    }
    for (auto& o : g_opl3) {
        opl3_construct(&o);
    }
}

void fmboard_destruct() {
    for (auto& o : g_opna) {
        opna_destruct(&o);
    }
    for (auto& o : g_opl3) {
        opl3_destruct(&o);
    }
    // Both finalizers run whichever board is configured.
    board118_finalize();
    boardsb16_finalize();
}

void fmboard_reset(const VQ7CFG* pConfig, SOUNDID nSoundID) {
    soundrom_reset();
    beep_reset();
    // The OPNA and OPL3 records are reset here only when the identifier changes; on a reset of the
    // same board they are left to the steps below.
    if (nSoundID != g_nSoundID) {
        for (auto& o : g_opna) {
            opna_reset(&o, 0);
        }
        for (auto& o : g_opl3) {
            opl3_reset(&o, 0);
        }
    }
    // Clearing the handler before the board's reset keeps a previous board's function from being
    // called for the new one.
    extfn = nullptr;
    pcm86_reset();
    // The shared codec and PCM records are cleared before the row's reset; afterwards, this would
    // wipe what the board had just set up in them.
    cs4231_reset();
    board14_reset(pConfig, nSoundID == SOUNDID_PC_9801_14);
    amd98_reset();

    const BOARDROW* row = findboard(nSoundID);
    // An identifier without a row is stored as SOUNDID_NONE, so later bind and unbind calls do
    // nothing board-specific. It is stored before the row's reset, so code running there already
    // sees the new identifier.
    g_nSoundID = row ? nSoundID : SOUNDID_NONE;
    if (row) {
        row->reset(pConfig);
    }

    UINT8 x = 0;
    // Only these three boards use the spb_x setting; for the others the swap depends on snd_x
    // alone.
    if (g_nSoundID == SOUNDID_SPEAKBOARD || g_nSoundID == SOUNDID_86_SPEAKBOARD ||
        g_nSoundID == SOUNDID_SPARKBOARD) {
        x = pConfig->spb_x;
    }
    // Two requested swaps cancel out: 1 ^ 1 leaves the channels as they are.
    soundmng_setreverse((x ^ pConfig->snd_x) & 1);
    opngen_setVR(pConfig->spb_vrc, pConfig->spb_vrl);
}

void fmboard_bind() {
    keydisp_reset();
    const BOARDROW* row = findboard(g_nSoundID);
    if (row) {
        row->bind();
    }
    // The beep stream is registered even when there is no board.
    sound_streamregist(&g_beep, beep_getpcm);
}

void fmboard_unbind() {
    // The row is found through the stored identifier, so a bound board has to be unbound before
    // fmboard_reset changes it.
    const BOARDROW* row = findboard(g_nSoundID);
    if (row) {
        row->unbind();
    }
}

void fmboard_scaleopnvolume(UINT level) {
    const UINT master = vq7cfg.vol_master;
    // Level 15 leaves the setting unscaled. The division by 15 truncates before the master
    // percentage applies: level 10, volume 64 and master 100 give 640 / 15 = 42.
    const UINT fm = master * (level * vq7cfg.vol_fm / 15) / 100;
    const UINT ssg = master * (level * vq7cfg.vol_ssg / 15) / 100;
    const UINT rhythm = master * (level * vq7cfg.vol_rhythm / 15) / 100;
    opngen_setvol(fm);
    psggen_setvol(ssg);
    rhythm_setvol(rhythm);
    if (vq7cfg.usealtfm) {
        opna_altfm_setallvolumeFM_linear((int)fm);
        opna_altfm_setallvolumePSG_linear((int)ssg);
        opna_altfm_setallvolumeRhythmTotal_linear((int)rhythm);
    }
    // The new rhythm volume is passed on to every OPNA record, not just the ones the current board
    // uses.
    for (auto& o : g_opna) {
        rhythm_update(&o.rhythm);
    }
}

void fmboard_updatevolume() {
    const UINT master = vq7cfg.vol_master;
    // 15 is the neutral factor, as k * volume / 15 then returns the volume itself.
    UINT k = 15;
    if (g_nSoundID == SOUNDID_WAVESTAR) {
        // The Wave Star's mixer level, last stored by a write to codec register 2, is applied
        // again here; without it, a change of the user's volume would undo the board's own
        // setting. ADPCM and PCM volumes don't take this factor.
        k = cs4231.devvolume[255];
    }
    const UINT fm = master * (k * vq7cfg.vol_fm / 15) / 100;
    const UINT ssg = master * (k * vq7cfg.vol_ssg / 15) / 100;
    const UINT adpcm = vq7cfg.vol_adpcm * master / 100;
    const UINT pcm = vq7cfg.vol_pcm * master / 100;
    const UINT rhythm = master * (k * vq7cfg.vol_rhythm / 15) / 100;

    opngen_setvol(fm);
    opna_altfm_setallvolumeFM_linear((int)fm);
    psggen_setvol(ssg);
    opna_altfm_setallvolumePSG_linear((int)ssg);
    adpcm_setvol(adpcm);
    opna_altfm_setallvolumeADPCM_linear((int)adpcm);
    for (auto& o : g_opna) {
        adpcm_update(&o.adpcm);
    }
    pcm86gen_setvol(pcm);
    pcm86gen_update();
    rhythm_setvol(rhythm);
    opna_altfm_setallvolumeRhythmTotal_linear((int)rhythm);
    for (auto& o : g_opna) {
        rhythm_update(&o.rhythm);
    }
}

UINT8 fmboard_getjoy(POPNA opna) {
    s_rapids ^= 0xf0;
    // Inputs are active low, so 0xff means nothing is pressed.
    UINT8 v = 0xff;
    // Bit 6 of register 0x0f selects the port. The joystick answers on only one: with the bit set
    // for KEY_MODE 2, with it clear for KEY_MODE 1.
    const bool bit6 = (opna->s.reg[0x0f] & 0x40) != 0;
    if ((bit6 && vq7cfg.KEY_MODE == 2) || (!bit6 && vq7cfg.KEY_MODE == 1)) {
        v = keystat_getjoy();
    }
    if (vq7cfg.BTN_RAPID) {
        // Setting bits 4-7 on every second read releases held buttons, which the program sees as
        // repeated presses.
        v |= s_rapids;
    }
    // buttons on bits 6 and 7 also press buttons 4 and 5
    v &= (UINT8)((v >> 2) | ~0x30);
    if (vq7cfg.BTN_MODE) {
        // Exchanges buttons 4 and 5: with only bit 4 low, the result has only bit 5 low.
        const UINT8 b4 = (v >> 4) & 1;
        const UINT8 b5 = (v >> 5) & 1;
        v = (UINT8)((v & ~0x30) | (b4 << 5) | (b5 << 4));
    }
    // Bits 6 and 7 have been folded into the buttons by now and are replaced by the
    // interrupt-select bits that opna_timer stores in intr.
    return (UINT8)((v & 0x3f) | opna->s.intr);
}

void fmboard_extreg(FMBOARDEXTFN ext) {
    extfn = ext;
}

void fmboard_extenable(UINT enable) {
    // Without an installed handler the switch is ignored.
    if (extfn) {
        extfn(enable);
    }
}
