// OPNA chip front end: register file, routing to a real chip or the built-in
// generators, status and register reads, and the rebuild after a reset.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "generic/keydisp.h"
#include "pccore.h"
#include "sound/altfm/opna_flat.h"
#include "sound/fmboard.h"
#include "sound/fmtimer.h"
#include "sound/s98.h"
#include "sound/sound.h"
#include "x/ext/externalchipmanager.h"
#include "x/ext/externalopna.h"
#include "x/ext/opna.h"

// Keeps a register file per chip record and turns register writes into sound on a real chip, the
// built-in generators or an alternative generator. A write is stored, logged if the record asks
// for it, then passed to route0 or route1, which choose the target by address and capability bits.
// opna_reset fills the record with defaults without routing them; opna_bind then obtains a real
// chip, replays the stored registers through restore and registers the output streams, so a bind
// has to follow a reset or a state load. A list of records lets volume changes reach the
// alternative generators.
UINT8 enable_altfm;

namespace {

// Holds borrowed pointers without duplicates; the first opnalistconunt entries are valid, and the
// order is that of opnalist_push.
POPNA opnalist[FMBOARD_OPNA_MAX];
UINT opnalistconunt;

// Gives null when userdata is 0, which callers take as "use the built-in generators". The cast is
// unchecked, so userdata may hold nothing but a chip obtained in opna_bind.
CExternalOpna* extchip(PCOPNA opna) {
    return reinterpret_cast<CExternalOpna*>(opna->userdata);
}

// The alternative generator plays only when it is enabled and exists.
bool altfm_active(PCOPNA opna) {
    return enable_altfm && opna->altfm;
}

// Level 0..128 to the generator's decibel scale: 128 is +20, 64 is 0, and
// 0 mutes (-192).
int altfm_db(int v) {
    if (v <= 0) {
        return -192;
    }
    // Each halving of the level takes off 20: 32 gives 20 * log2(0.5) = -20, and 1 gives -120.
    return std::max(-192, (int)(20.0 * std::log2(v / 64.0)));
}

// With the VR capability the left and right pan bits are swapped.
UINT8 swappan(PCOPNA opna, UINT8 data) {
    // Only a one-sided pan changes: 0x47 becomes 0x87, while 0xc0 (both sides) and 0x00 (neither)
    // stay, as do the low six bits.
    if ((opna->s.cCaps & OPNA_HAS_VR) && ((data & 0xc0) == 0x40 || (data & 0xc0) == 0x80)) {
        data ^= 0xc0;
    }
    return data;
}

// Clearing userdata makes a second call harmless and lets the next opna_bind ask the manager for a
// chip again.
void releasechip(POPNA opna) {
    if (opna->userdata) {
        CExternalChipManager::GetInstance()->Release(extchip(opna));
        opna->userdata = 0;
    }
}

// Routes a first-bank write. It neither stores nor logs the byte, so restore can replay registers
// through it; addresses that match no branch, such as 0x24, remain in the register file alone. The
// pan swap works on the local copy, so the stored byte stays unswapped and a replay swaps it
// exactly once.
void route0(POPNA opna, UINT addr, UINT8 data) {
    const UINT8 caps = opna->s.cCaps;
    CExternalOpna* ext = extchip(opna);
    if (addr < 0x10) {
        if (caps & OPNA_HAS_PSG) {
            // The key display follows the register file even when a real chip makes the sound; it
            // reads the array, so the new byte must already be stored there.
            keydisp_psg(opna->s.reg, addr);
            if (ext && ext->HasPsg()) {
                ext->WriteRegister(addr, data);
            } else {
                psggen_setreg(&opna->psg, addr, data);
            }
        }
    } else if (addr < 0x20) {
        if (caps & OPNA_HAS_RHYTHM) {
            if (addr >= 0x18 && addr <= 0x1d) {
                data = swappan(opna, data);
            }
            if (ext && ext->HasRhythm()) {
                ext->WriteRegister(addr, data);
            } else {
                rhythm_setreg(&opna->rhythm, addr, data);
            }
        }
    } else if (addr == 0x22) {
        if (ext) {
            ext->WriteRegister(addr, data);
        }
    } else if (addr == 0x27) {
        // The timer is run here whether or not a real chip also gets the write, since status reads
        // are answered from the record.
        if (caps & OPNA_HAS_TIMER) {
            opna_settimer(opna, data);
        }
        if (ext) {
            ext->WriteRegister(addr, data);
        } else {
            opngen_setextch(&opna->opngen, 2, data & 0xc0);
        }
    } else if (addr == 0x28) {
        // Remembers the last key state of each channel number for restore. Replaying keyreg[i]
        // writes the same value back to the same slot, because its low three bits are i.
        if (!(data & 0x08)) {
            opna->s.keyreg[data & 0x07] = data;
        }
        UINT ch = data & 0x0f;
        // Channel codes skip 3: 0-2 are the first three channels and 4-6 the next three. Data 0xf5
        // has code 5 and becomes generator channel 4; code 3, codes from 7 up, and 4-6 without
        // extended FM are dropped. A real chip still gets the unconverted byte.
        if (ch >= 4 && ch <= 6 && (caps & OPNA_HAS_EXTENDEDFM)) {
            ch--;
        } else if (ch >= 3) {
            return;
        }
        if (ext) {
            ext->WriteRegister(addr, data);
        } else {
            opngen_keyon(&opna->opngen, ch, data);
        }
        keydisp_opnakeyon(opna->s.reg, data);
    } else if (addr >= 0x30 && addr < 0xc0) {
        if (addr >= 0xb4 && addr <= 0xb7) {
            data = swappan(opna, data);
        }
        if (ext) {
            ext->WriteRegister(addr, data);
        } else {
            opngen_setreg(&opna->opngen, 0, addr, data);
        }
    }
}

// Routes a second-bank write; addr is bank-relative, and a real chip gets it with 0x100 added.
// Addresses 0x12 to 0x2f go nowhere.
void route1(POPNA opna, UINT addr, UINT8 data) {
    const UINT8 caps = opna->s.cCaps;
    CExternalOpna* ext = extchip(opna);
    if (addr < 0x12) {
        if (caps & OPNA_HAS_ADPCM) {
            if (addr == 0x01) {
                data = swappan(opna, data);
            }
            // The built-in unit gets the write even when a real chip plays the ADPCM, because
            // opna_readExtendedStatus and opna_readExtendedRegister take their answers from it.
            adpcm_setreg(&opna->adpcm, addr, data);
            if (ext && ext->HasADPCM()) {
                ext->WriteRegister(0x100 + addr, data);
            }
        } else if (addr == 0x10 && !(data & 0x80)) {
            opna->s.adpcmmask = (UINT8)~(data & 0x1c);
        }
    } else if (addr >= 0x30) {
        if (caps & OPNA_HAS_EXTENDEDFM) {
            if (addr >= 0xb4 && addr <= 0xb7) {
                data = swappan(opna, data);
            }
            if (ext) {
                ext->WriteRegister(0x100 + addr, data);
            } else {
                // The 3 is the generator's first channel for this bank; route0 passes 0.
                opngen_setreg(&opna->opngen, 3, addr, data);
            }
        }
    }
}

// Channel codes as register 0x28 takes them, hence the gap at 3.
constexpr UINT8 keyonchannels[6] = {0, 1, 2, 4, 5, 6};
// Each pair has the high frequency byte first. The chip latches it and applies it with the low
// byte, so the reverse order would combine a new low byte with an old high one.
constexpr UINT8 freqpairs[6][2] = {{0xa4, 0xa0}, {0xa5, 0xa1}, {0xa6, 0xa2},
                                   {0xac, 0xa8}, {0xad, 0xa9}, {0xae, 0xaa}};

enum { RESEND_FM, RESEND_SSG, RESEND_RHYTHM };

// One group of the register file written again to one generator; the FM
// group ends with the key-on states.
template <typename F0, typename F1>
void resend(POPNA opna, int group, F0 w0, F1 w1) {
    const UINT8* reg = opna->s.reg;
    switch (group) {
    case RESEND_FM:
        w0(0x22, reg[0x22]);
        for (UINT a = 0x30; a < 0xb8; a++) {
            // Every four addresses cover three channels, so the fourth is unused. The frequency
            // registers wait for the ordered loop below.
            if ((a >= 0xa0 && a < 0xb0) || (a & 3) == 3) {
                continue;
            }
            w0(a, reg[a]);
            w1(a, reg[0x100 + a]);
        }
        for (const auto& p : freqpairs) {
            w0(p[0], reg[p[0]]);
            w0(p[1], reg[p[1]]);
            w1(p[0], reg[0x100 + p[0]]);
            w1(p[1], reg[0x100 + p[1]]);
        }
        // Keys come last so that notes start with their full settings. After a reset keyreg[i] is
        // just i, with no operator bits, which is a key-off.
        for (UINT8 i : keyonchannels) {
            w0(0x28, opna->s.keyreg[i]);
        }
        break;
    case RESEND_SSG:
        for (UINT a = 0x00; a < 0x10; a++) {
            w0(a, reg[a]);
        }
        break;
    default:
        // Register 0x10 is left out because writing it triggers drums; a replay should restore
        // levels without striking them.
        w0(0x11, reg[0x11]);
        for (UINT a = 0x18; a < 0x1e; a++) {
            w0(a, reg[a]);
        }
        break;
    }
}

// Each group goes to the routing, then to the alternative generator, unless
// that holds a state just loaded (register writes would restart its envelopes).
void restore(POPNA opna) {
    // The flag is read before it is cleared, so a loaded state is spared for one bind and later
    // binds replay the registers again.
    const bool alt = altfm_active(opna) && !opna->altfmloaded;
    opna->altfmloaded = false;
    for (int group = RESEND_FM; group <= RESEND_RHYTHM; group++) {
        resend(opna, group, [opna](UINT a, UINT8 d) { route0(opna, a, d); },
               [opna](UINT a, UINT8 d) { route1(opna, a, d); });
        if (alt) {
            resend(opna, group, [opna](UINT a, UINT8 d) { OPNA_SetReg(opna->altfm, a, d); },
                   [opna](UINT a, UINT8 d) { OPNA_SetReg(opna->altfm, 0x100 + a, d); });
        }
    }
}

// Register defaults after a reset, shared by the record and the alternative generator.
template <typename F>
void writedefaults(F w, UINT8 id) {
    w(0x07, 0xbf);
    w(0x0e, 0xff);
    w(0x0f, 0xff);
    w(0xff, id);
    for (UINT base = 0; base < 0x200; base += 0x100) {
        for (UINT a = 0x30; a < 0x90; a++) {
            w(base + a, 0xff);
        }
        for (UINT a = 0xb4; a < 0xb8; a++) {
            w(base + a, 0xc0);
        }
    }
}

} // namespace

// Zeroes the handles without releasing anything, so a record that holds a real chip must go
// through opna_destruct first.
void opna_construct(POPNA opna) {
    std::memset(opna, 0, sizeof(*opna));
}

void opna_destruct(POPNA opna) {
    releasechip(opna);
}

// Brings the record and the generators to their power-on state for the given capabilities. A real
// chip already held is kept for the next bind unless cCaps is 0.
void opna_reset(POPNA opna, UINT8 cCaps) {
    if (enable_altfm) {
        if (opna->altfm) {
            // The record leaves the list before its generator is destroyed, so a volume change
            // cannot reach a dead pointer.
            opnalist_remove(opna);
            OPNA_Destruct(opna->altfm);
            opna->altfm = nullptr;
        }
        opna->altfm = OPNA_Construct();
        opna->altfmloaded = false;
        // If creation failed, altfm stays null, altfm_active is false and the built-in generators
        // play instead.
        if (opna->altfm) {
            char path[MAX_PATH];
            OPNA_Init(opna->altfm, 7987200, vq7cfg.samplingrate, false, "");
            getbiospath(path, "", sizeof(path));
            OPNA_LoadRhythmSample(opna->altfm, path);
            opnalist_push(opna);
            OPNA_SetVolumeFM(opna->altfm, altfm_db(vq7cfg.vol_fm));
            OPNA_SetVolumePSG(opna->altfm, altfm_db(vq7cfg.vol_ssg));
            OPNA_SetVolumeADPCM(opna->altfm, altfm_db(vq7cfg.vol_pcm));
            OPNA_SetVolumeRhythmTotal(opna->altfm, altfm_db(vq7cfg.vol_rhythm));
        }
    }

    const UINT8 id = (cCaps & OPNA_HAS_RHYTHM) ? 1 : 0;
    std::memset(&opna->s, 0, sizeof(opna->s));
    // Equals ~0x1c as a byte, so bit 0x08 of the extended status starts clear on a record without
    // ADPCM.
    opna->s.adpcmmask = 0xe3;
    opna->s.cCaps = cCaps;
    opna->s.irq = 0xff;
    // Must follow the memset, which wipes reg, and precede opna_bind, whose restore sends these
    // values on.
    writedefaults([opna](UINT a, UINT8 d) { opna->s.reg[a] = d; }, id);
    for (UINT8 i = 0; i < 7; i++) {
        opna->s.keyreg[i] = i;
    }

    // The alternative generator gets its defaults directly, with ID 1 whatever the capabilities;
    // the record's ID depends on the rhythm bit.
    if (altfm_active(opna)) {
        OPNA_Reset(opna->altfm);
        writedefaults([opna](UINT a, UINT8 d) { OPNA_SetReg(opna->altfm, a, d); }, 1);
    }

    opngen_reset(&opna->opngen);
    psggen_reset(&opna->psg);
    rhythm_reset(&opna->rhythm);
    adpcm_reset(&opna->adpcm);

    if (cCaps == 0) {
        releasechip(opna);
    }

    opngen_setvol(vq7cfg.vol_fm);
    psggen_setvol(vq7cfg.vol_ssg);
    rhythm_setvol(vq7cfg.vol_rhythm);
    if (vq7cfg.usealtfm) {
        opna_altfm_setallvolumeFM_linear(vq7cfg.vol_fm);
        opna_altfm_setallvolumePSG_linear(vq7cfg.vol_ssg);
        opna_altfm_setallvolumeRhythmTotal_linear(vq7cfg.vol_rhythm);
    }
    // The rhythm volume is shared, so the units of all records are updated, not just this one.
    for (auto& o : g_opna) {
        rhythm_update(&o.rhythm);
    }
}

// Connects the record to its outputs. The local caps loses bits below as a real chip takes parts
// over; s.cCaps stays whole because routing and reads depend on it.
void opna_bind(POPNA opna) {
    UINT8 caps = opna->s.cCaps;
    keydisp_bindopna(opna->s.reg, (caps & OPNA_HAS_EXTENDEDFM) ? 6 : 3, 3993600);
    if (caps & OPNA_HAS_PSG) {
        keydisp_bindpsg(opna->s.reg, 3993600);
    }
    // A chip from an earlier bind is reused; a request that gave none is repeated on the next
    // bind. Three-channel records ask for a kYM2203 at 3993600. With extended FM the clock doubles
    // and ADPCM selects kYM2608, a cCaps of exactly OPNA_MODE_3438 selects kYM3438, and other sets
    // select kYMF288.
    if (opna->userdata == 0) {
        IExternalChip::ChipType type = IExternalChip::kYM2203;
        UINT clock = 3993600;
        if (caps & OPNA_HAS_EXTENDEDFM) {
            clock = 7987200;
            if (caps & OPNA_HAS_ADPCM) {
                type = IExternalChip::kYM2608;
            } else if (caps == OPNA_MODE_3438) {
                type = IExternalChip::kYM3438;
            } else {
                type = IExternalChip::kYMF288;
            }
        }
        opna->userdata = reinterpret_cast<intptr_t>(CExternalChipManager::GetInstance()->GetInterface(type, clock));
    }

    CExternalOpna* ext = extchip(opna);
    if (ext) {
        ext->Reset();
        ext->WriteRegister(0x22, 0x00);
        ext->WriteRegister(0x29, 0x80);
        ext->WriteRegister(0x10, 0xbf);
        ext->WriteRegister(0x11, 0x30);
        // Register 0x27 is not among those restore replays, so both branches set it here.
        ext->WriteRegister(0x27, opna->s.reg[0x27]);
    } else {
        opngen_setextch(&opna->opngen, 2, opna->s.reg[0x27] & 0xc0);
    }

    restore(opna);

    // Parts that the real chip plays lose their bit so that no built-in stream is added for them
    // as well.
    if (ext) {
        if (ext->HasPsg()) {
            caps &= ~OPNA_HAS_PSG;
        }
        if (ext->HasRhythm()) {
            caps &= ~OPNA_HAS_RHYTHM;
        }
        if (ext->HasADPCM()) {
            caps &= ~OPNA_HAS_ADPCM;
            sound_streamregist(&opna->adpcm, adpcm_getpcm_dummy);
        }
    }

    // The alternative generator mixes all its parts in one stream, so the built-in streams below
    // must not be added too.
    if (altfm_active(opna)) {
        sound_streamregist(opna->altfm, OPNA_Mix);
        return;
    }
    if (caps & OPNA_HAS_PSG) {
        sound_streamregist(&opna->psg, psggen_getpcm);
    }
    sound_streamregist(&opna->opngen, (caps & OPNA_HAS_VR) ? opngen_getpcmvr : opngen_getpcm);
    if (caps & OPNA_HAS_RHYTHM) {
        rhythm_bind(&opna->rhythm);
    }
    if (caps & OPNA_HAS_ADPCM) {
        sound_streamregist(&opna->adpcm, adpcm_getpcm);
    }
}

UINT8 opna_readStatus(POPNA opna) {
    return (opna->s.cCaps & OPNA_HAS_TIMER) ? opna->s.status : 0;
}

// The base is the ADPCM unit's status or, without one, bit 0x08 of the mask kept by route1; timer
// flags are then merged in.
UINT8 opna_readExtendedStatus(POPNA opna) {
    UINT8 ret = (opna->s.cCaps & OPNA_HAS_ADPCM) ? adpcm_status(&opna->adpcm) : (opna->s.adpcmmask & 0x08);
    if (opna->s.cCaps & OPNA_HAS_TIMER) {
        ret |= opna->s.status;
    }
    return ret;
}

void opna_writeRegister(POPNA opna, UINT nAddress, UINT8 cData) {
    nAddress &= 0xff;
    // Stored before routing, since the key display reads the register file. The log and the
    // alternative generator get the byte as written, without the pan swap.
    opna->s.reg[nAddress] = cData;
    if (opna->s.cCaps & OPNA_S98) {
        S98_put(0, nAddress, cData);
    }
    route0(opna, nAddress, cData);
    if (altfm_active(opna)) {
        OPNA_SetReg(opna->altfm, nAddress, cData);
    }
}

void opna_writeExtendedRegister(POPNA opna, UINT nAddress, UINT8 cData) {
    nAddress &= 0xff;
    opna->s.reg[0x100 + nAddress] = cData;
    if (opna->s.cCaps & OPNA_S98) {
        S98_put(1, nAddress, cData);
    }
    route1(opna, nAddress, cData);
    if (altfm_active(opna)) {
        OPNA_SetReg(opna->altfm, 0x100 + nAddress, cData);
    }
}

// Answers from the register file, never from a real chip. Absent PSG or rhythm parts read as 0xff,
// and 0xff reads as the chip ID even after something was written there.
UINT8 opna_readRegister(POPNA opna, UINT nAddress) {
    nAddress &= 0xff;
    if (nAddress < 0x10) {
        if (!(opna->s.cCaps & OPNA_HAS_PSG)) {
            return 0xff;
        }
    } else if (nAddress < 0x20) {
        if (!(opna->s.cCaps & OPNA_HAS_RHYTHM)) {
            return 0xff;
        }
    } else if (nAddress == 0xff) {
        return (opna->s.cCaps & OPNA_HAS_RHYTHM) ? 1 : 0;
    }
    return opna->s.reg[nAddress];
}

UINT8 opna_readExtendedRegister(POPNA opna, UINT nAddress) {
    nAddress &= 0xff;
    // With an ADPCM unit, address 0x08 is a data port: the byte comes from the unit, not from the
    // last write.
    if ((opna->s.cCaps & OPNA_HAS_ADPCM) && nAddress == 0x08) {
        return adpcm_readsample(&opna->adpcm);
    }
    return opna->s.reg[0x100 + nAddress];
}

UINT8 opna_read3438ExtRegister(POPNA opna, UINT nAddress) {
    return opna->s.reg[nAddress & 0xff];
}

// A linear volume to every existing alternative generator.
static void altfm_setall(void (*setvolume)(void*, int), int lvol) {
    for (UINT i = 0; i < opnalistconunt; i++) {
        // a record zeroed by opna_construct may still be listed
        if (opnalist[i]->altfm) {
            setvolume(opnalist[i]->altfm, altfm_db(lvol));
        }
    }
}

void opna_altfm_setallvolumeFM_linear(int lvol) {
    altfm_setall(OPNA_SetVolumeFM, lvol);
}

void opna_altfm_setallvolumePSG_linear(int lvol) {
    altfm_setall(OPNA_SetVolumePSG, lvol);
}

void opna_altfm_setallvolumeADPCM_linear(int lvol) {
    altfm_setall(OPNA_SetVolumeADPCM, lvol);
}

void opna_altfm_setallvolumeRhythmTotal_linear(int lvol) {
    altfm_setall(OPNA_SetVolumeRhythmTotal, lvol);
}

// Adding a listed record again does nothing, so one generator gets each volume change once. A
// record that finds the list full is left out and misses those changes.
void opnalist_push(POPNA opna) {
    for (UINT i = 0; i < opnalistconunt; i++) {
        if (opnalist[i] == opna) {
            return;
        }
    }
    if (opnalistconunt < FMBOARD_OPNA_MAX) {
        opnalist[opnalistconunt++] = opna;
    }
}

void opnalist_remove(POPNA opna) {
    for (UINT i = 0; i < opnalistconunt; i++) {
        if (opnalist[i] == opna) {
            // Closes the gap and keeps the order: with 4 entries and i = 1, two pointers move
            // down; for the last entry nothing moves.
            std::memmove(opnalist + i, opnalist + i + 1, (opnalistconunt - i - 1) * sizeof(opnalist[0]));
            opnalistconunt--;
            return;
        }
    }
}

// Only forgets the records; their generators stay alive and owned by them.
void opnalist_clear() {
    opnalistconunt = 0;
}
