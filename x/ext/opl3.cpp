// OPL3 chip front end: register banks, write filtering by chip kind and the
// rebuild of a real chip or the built-in generator from the register file.
#include <cstring>

#include "generic/keydisp.h"
#include "sound/sound.h"
#include "x/ext/externalchipmanager.h"
#include "x/ext/opl3.h"

namespace {

constexpr UINT OPL3_BASECLOCK = 3579545;
constexpr UINT OPL_BASECLOCK = 3993600;

// userdata holds the chip pointer as an integer; zero means that the built-in generator plays
// instead.
inline IExternalChip* extchip(POPL3 opl3) {
    return reinterpret_cast<IExternalChip*>(opl3->userdata);
}

// Operator registers come in three groups of six with gaps between them: offsets 00h-05h, 08h-0Dh
// and 10h-15h.
inline bool validslot(UINT reg) {
    return (reg & 0x1f) <= 0x17 && (reg & 7) <= 5;
}

void pass(POPL3 opl3, UINT nAddress, UINT8 cData) {
    if (IExternalChip* ext = extchip(opl3)) {
        ext->WriteRegister(nAddress, cData);
    } else {
        sound_sync();
        oplgen_setreg(&opl3->oplgen, nAddress, cData);
    }
}

void route(POPL3 opl3, UINT nAddress, UINT8 cData) {
    const UINT8 caps = opl3->s.cCaps;
    // Three address bits pick the group, so A0h stands for A0h-BFh and C0h for C0h-DFh. Addresses
    // below 20h reach the default and stay in the register file only.
    switch (nAddress & 0xe0) {
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
        if (validslot(nAddress)) {
            pass(opl3, nAddress, cData);
        }
        break;
    case 0xe0:
        if ((caps & OPL3_HAS_OPL2) && validslot(nAddress)) {
            pass(opl3, nAddress, cData);
        }
        break;
    case 0xa0:
        // BDh needs its own test because its low digit, 13, is beyond the nine channels.
        if (nAddress == 0xbd || (nAddress & 0x0f) <= 8) {
            pass(opl3, nAddress, cData);
        }
        if ((nAddress & 0xf0) == 0xb0 && (nAddress & 0x0f) <= 8) {
            keydisp_opl3keyon(opl3->s.reg, (UINT8)(nAddress & 0x0f), cData);
        }
        break;
    case 0xc0:
        if ((nAddress & 0x1f) <= 8) {
            // an OPL2 has no output selection: both of its outputs sound
            pass(opl3, nAddress, (caps & OPL3_HAS_OPL3) ? cData : (UINT8)(cData | 0x30));
        }
        break;
    default:
        break;
    }
}

void routeext(POPL3 opl3, UINT nAddress, UINT8 cData) {
    if (!(opl3->s.cCaps & OPL3_HAS_OPL3)) {
        return;
    }
    bool ok;
    switch (nAddress & 0xe0) {
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
    case 0xe0:
        ok = validslot(nAddress);
        break;
    case 0xa0:
        ok = (nAddress & 0x0f) <= 8;
        // The second bank's channels follow the first nine on the key display, so 1B0h is channel
        // 9.
        if (ok && (nAddress & 0xf0) == 0xb0) {
            keydisp_opl3keyon(opl3->s.reg, (UINT8)((nAddress & 0x0f) + 9), cData);
        }
        break;
    case 0xc0:
        ok = (nAddress & 0x1f) <= 8;
        break;
    default:
        ok = nAddress == 0x04 || nAddress == 0x05 || nAddress == 0x08;
        break;
    }
    // the built-in generator has no second bank
    if (ok) {
        if (IExternalChip* ext = extchip(opl3)) {
            ext->WriteRegister(0x100 + nAddress, cData);
        }
    }
}

void restore(POPL3 opl3) {
    const UINT8* reg = opl3->s.reg;
    // 105h holds the bit that switches the YMF262 to its OPL3 functions, so it goes out before
    // anything that depends on them.
    routeext(opl3, 0x05, reg[0x105]);
    routeext(opl3, 0x04, reg[0x104]);
    routeext(opl3, 0x08, reg[0x108]);
    for (UINT a = 0x20; a < 0x100; a++) {
        // Channel registers A0h-DFh are left to the loop below, which has to alter some of them.
        if ((a >= 0xa0 && a < 0xe0) || !validslot(a)) {
            continue;
        }
        route(opl3, a, reg[a]);
        routeext(opl3, a, reg[0x100 + a]);
    }
    for (UINT i = 0; i < 9; i++) {
        route(opl3, 0xa0 + i, reg[0xa0 + i]);
        // Key-on is cleared in the value sent, so a rebuild starts no notes on these channels; the
        // register file keeps the guest's bit.
        route(opl3, 0xb0 + i, (UINT8)(reg[0xb0 + i] & ~0x20));
        route(opl3, 0xc0 + i, reg[0xc0 + i]);
        routeext(opl3, 0xa0 + i, reg[0x1a0 + i]);
        routeext(opl3, 0xb0 + i, (UINT8)(reg[0x1b0 + i] & ~0x20));
        routeext(opl3, 0xc0 + i, reg[0x1c0 + i]);
    }
    route(opl3, 0xbd, reg[0xbd]);
}

void releasechip(POPL3 opl3) {
    // Release ignores null, so this also works when no chip is held. Clearing userdata makes the
    // next opl3_bind ask the manager again.
    CExternalChipManager::GetInstance()->Release(extchip(opl3));
    opl3->userdata = 0;
}

} // namespace

void opl3_construct(POPL3 opl3) {
    // Must run before the other calls: opl3_reset and opl3_destruct may pass userdata to the
    // manager, and only zero means that there is no chip.
    std::memset(opl3, 0, sizeof(*opl3));
}

void opl3_destruct(POPL3 opl3) {
    releasechip(opl3);
}

void opl3_reset(POPL3 opl3, UINT8 cCaps) {
    // Only the register state is cleared. userdata lies outside s, so a real chip is kept across a
    // reset unless cCaps is 0, which gives it back.
    std::memset(&opl3->s, 0, sizeof(opl3->s));
    opl3->s.cCaps = cCaps;
    // FFh in the level registers 40h-55h means full attenuation, so the operators are silent when
    // restore sends these values.
    for (UINT i = 0x20; i < 0xa0; i++) {
        opl3->s.reg[i] = 0xff;
        opl3->s.reg[0x100 + i] = 0xff;
    }
    if (cCaps == 0) {
        releasechip(opl3);
    }
}

void opl3_bind(POPL3 opl3) {
    const UINT8 caps = opl3->s.cCaps;
    const UINT base = (caps & OPL3_HAS_OPL3) ? OPL3_BASECLOCK : OPL_BASECLOCK;
    // Call opl3_reset first, since the capabilities choose both type and clock. A chip already
    // held is reused. An OPL3 is requested at four times the base, 3579545 * 4 = 14318180, while
    // the generator and the key display get the base itself.
    if (!extchip(opl3)) {
        IExternalChip::ChipType type;
        UINT clock = base;
        if (caps & OPL3_HAS_OPL3) {
            type = IExternalChip::kYMF262;
            clock = base * 4;
        } else if (caps & OPL3_HAS_OPL2) {
            type = IExternalChip::kYM3812;
        } else {
            type = IExternalChip::kY8950;
        }
        opl3->userdata = reinterpret_cast<intptr_t>(CExternalChipManager::GetInstance()->GetInterface(type, clock));
    }
    if (IExternalChip* ext = extchip(opl3)) {
        ext->Reset();
    } else {
        oplgen_reset(&opl3->oplgen, base);
    }
    // The target has to be chosen and reset by now, because restore writes through the same
    // routing as guest writes and a later reset would wipe the result.
    restore(opl3);
    // Only the generator produces samples for the host's sound stream; a real chip sounds by
    // itself.
    if (!extchip(opl3)) {
        sound_streamregist(&opl3->oplgen, oplgen_getpcm);
    }
    keydisp_bindopl3(opl3->s.reg, (caps & OPL3_HAS_OPL3) ? 18 : 9, base);
}

UINT8 opl3_readStatus(POPL3 opl3) {
    (void)opl3;
    return 0;
}

UINT8 opl3_readRegister(POPL3 opl3, UINT nAddress) {
    (void)opl3;
    (void)nAddress;
    return 0xff;
}

UINT8 opl3_readExtendedRegister(POPL3 opl3, UINT nAddress) {
    (void)opl3;
    (void)nAddress;
    return 0xff;
}

void opl3_writeRegister(POPL3 opl3, UINT nAddress, UINT8 cData) {
    nAddress &= 0xff;
    // The unfiltered value is stored before routing: route hands this same array to the key
    // display, and restore later replays it through the filters, so adjustments such as the added
    // output bits must not be saved here.
    opl3->s.reg[nAddress] = cData;
    route(opl3, nAddress, cData);
}

void opl3_writeExtendedRegister(POPL3 opl3, UINT nAddress, UINT8 cData) {
    nAddress &= 0xff;
    // Stored even when the chip kind has no second bank; routeext then drops the write.
    opl3->s.reg[0x100 + nAddress] = cData;
    routeext(opl3, nAddress, cData);
}
