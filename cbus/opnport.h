// Register-port types of the OPN/OPNA boards, one instance per chip record:
// each gives the four-entry write and read tables of a port group.
#pragma once

#include "cbus/cbuscore.h"
#include "sound/fmboard.h"
#include "sound/s98.h"

// Interrupt byte of an OPN board option (bits 7-6 line select), timer on.
constexpr UINT opnboard_irqbyte(UINT8 opt) { return (opt & 0xc0u) | 0x10u; }

// The lower data port of the OPNA boards: joystick, SSG registers, the chip
// identification at FFh, else the data latch.
inline UINT8 opnboard_readdata(POPNA opna) {
    const UINT addr = opna->s.addrl;
    if (addr == 0x0e) {
        return fmboard_getjoy(opna);
    }
    if (addr < 0x10) {
        return opna_readRegister(opna, addr);
    }
    if (addr == 0xff) {
        return 0x01;
    }
    return opna->s.data;
}

// Two-port OPN: address/data at B and B + 2.
template <UINT N>
struct opnport {
    static void o0(UINT, UINT8 dat) {
        g_opna[N].s.addrl = dat;
        g_opna[N].s.data = dat;
    }
    static void o2(UINT, UINT8 dat) {
        POPNA opna = &g_opna[N];
        opna->s.data = dat;
        opna_writeRegister(opna, opna->s.addrl, dat);
    }
    static UINT8 i0(UINT) { return g_opna[N].s.status; }
    static UINT8 i2(UINT) {
        POPNA opna = &g_opna[N];
        const UINT addr = opna->s.addrl;
        if (addr == 0x0e) {
            return fmboard_getjoy(opna);
        }
        if (addr < 0x10) {
            return opna_readRegister(opna, addr);
        }
        return opna->s.data;
    }
    static constexpr IOOUT out[4] = {o0, o2, nullptr, nullptr};
    static constexpr IOINP inp[4] = {i0, i2, nullptr, nullptr};
};

// The -86 type: both banks, the upper one only while `extend` is set.
// With STATUS2 the upper status port reads the timer status instead of the
// extended status.
template <UINT N, bool STATUS2 = false>
struct opn86port {
    static void o4(UINT, UINT8 dat) {
        POPNA opna = &g_opna[N];
        if (opna->s.extend) {
            opna->s.addrh = dat;
            opna->s.data = dat;
        }
    }
    static void o6(UINT, UINT8 dat) {
        POPNA opna = &g_opna[N];
        if (opna->s.extend) {
            opna->s.data = dat;
            opna_writeExtendedRegister(opna, opna->s.addrh, dat);
        }
    }
    static UINT8 i2(UINT) { return opnboard_readdata(&g_opna[N]); }
    static UINT8 i4(UINT) {
        POPNA opna = &g_opna[N];
        if (!opna->s.extend) {
            return 0xff;
        }
        return STATUS2 ? opna->s.status : opna_readExtendedStatus(opna);
    }
    static UINT8 i6(UINT) {
        POPNA opna = &g_opna[N];
        if (!opna->s.extend) {
            return 0xff;
        }
        const UINT addr = opna->s.addrh;
        if (addr == 0x08 || addr == 0x0f) {
            return opna_readExtendedRegister(opna, addr);
        }
        return opna->s.data;
    }
    static constexpr IOOUT out[4] = {opnport<N>::o0, opnport<N>::o2, o4, o6};
    static constexpr IOINP inp[4] = {opnport<N>::i0, i2, i4, i6};

    // The -86 family's OPN-compatible / extended switch (fmboard_extreg).
    static void extendchannel(UINT enable) {
        POPNA opna = &g_opna[N];
        opna->s.extend = (UINT8)enable;
        if (enable) {
            opngen_setcfg(&opna->opngen, 6, OPN_STEREO | 0x07);
        } else {
            opngen_setcfg(&opna->opngen, 3, OPN_MONORAL | 0x07);
            rhythm_setreg(&opna->rhythm, 0x10, 0xff);
        }
    }
};

// The Speak Board type: plain address latches, both banks always open.
template <UINT N>
struct opnspbport {
    static void o0(UINT, UINT8 dat) { g_opna[N].s.addrl = dat; }
    static void o2(UINT, UINT8 dat) { opna_writeRegister(&g_opna[N], g_opna[N].s.addrl, dat); }
    static void o4(UINT, UINT8 dat) { g_opna[N].s.addrh = dat; }
    static void o6(UINT, UINT8 dat) {
        opna_writeExtendedRegister(&g_opna[N], g_opna[N].s.addrh, dat);
    }
    static UINT8 i0(UINT) { return opna_readExtendedStatus(&g_opna[N]); }
    static UINT8 i2(UINT) {
        POPNA opna = &g_opna[N];
        if (opna->s.addrl == 0x0e) {
            return fmboard_getjoy(opna);
        }
        return opna_readRegister(opna, opna->s.addrl);
    }
    static UINT8 i6(UINT) {
        POPNA opna = &g_opna[N];
        const UINT addr = opna->s.addrh;
        if (addr == 0x08 || addr == 0x0f) {
            return opna_readExtendedRegister(opna, addr);
        }
        return opna_read3438ExtRegister(opna, opna->s.addrl);
    }
    static constexpr IOOUT out[4] = {o0, o2, o4, o6};
    static constexpr IOINP inp[4] = {i0, i2, i0, i6};
};

// The YM3438 type: status comes from partner record P; with S98DEV >= 0 the
// lower-bank data writes are also logged as that S98 device.
template <UINT N, UINT P, int S98DEV = -1>
struct opn3438port {
    static void o0(UINT, UINT8 dat) { g_opna[N].s.addrl = dat; }
    static void o2(UINT, UINT8 dat) {
        if constexpr (S98DEV >= 0) {
            S98_put(S98DEV, g_opna[N].s.addrl, dat);
        }
        opna_writeRegister(&g_opna[N], g_opna[N].s.addrl, dat);
    }
    static void o4(UINT, UINT8 dat) { g_opna[N].s.addrh = dat; }
    static void o6(UINT, UINT8 dat) {
        opna_writeExtendedRegister(&g_opna[N], g_opna[N].s.addrh, dat);
    }
    static UINT8 i0(UINT) { return g_opna[P].s.status; }
    static UINT8 i2(UINT) { return opna_readRegister(&g_opna[N], g_opna[N].s.addrl); }
    static UINT8 i4(UINT) { return g_opna[P].s.status & 0x03; }
    static UINT8 i6(UINT) { return opna_read3438ExtRegister(&g_opna[N], g_opna[N].s.addrl); }
    static constexpr IOOUT out[4] = {o0, o2, o4, o6};
    static constexpr IOINP inp[4] = {i0, i2, i4, i6};
};

// The Orchestra boards' OPN: their own pan wiring on the built-in generators
// (FM pan registers written to the generator, not the register image).
inline void opnboard_setfmpan(POPNA opna, UINT8 pan) {
    for (UINT r = 0xb4; r <= 0xb6; r++) {
        opngen_setreg(&opna->opngen, 0, r, pan);
    }
}

// Binds such an OPN: SSG channels panned by `ssgpan`, its image re-applied,
// the FM pan set to `fmpan` and both streams registered directly.
void opnboard_bindbuiltin(POPNA opna, UINT8 ssgpan, UINT8 fmpan);

// Resets such an OPN: timers, SSG and three stereo FM channels on the
// jumpers' IRQ, centre FM pan; the data port logs the writes itself.
void opnboard_resetbuiltin(POPNA opna, UINT8 opt);
