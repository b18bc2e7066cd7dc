// Multimedia Orchestra: the OPN plays through the built-in generators with
// the board's fixed panning; the two OPLs are only kept and logged.
#include "cbus/boardmo.h"
#include "cbus/opnport.h"
#include "sound/fmtimer.h"
#include "sound/soundrom.h"

namespace {

// Drives OPN record 0 through the helpers of boardlol and keeps OPL records 2 and 3 as register
// images that make no sound here. OPN data writes are filtered and logged before they reach the
// chip record, and reads are answered from the joystick, the SSG or the last data byte. Reset
// chooses the base of the first port group; the second group stays at 288h.
void mo_o18a(UINT, UINT8 dat) {
    POPNA opna = &g_opna[0];
    const UINT addr = opna->s.addrl;
    if ((addr & 0xb4) == 0xb4) {
        return;
    }
    // Register 0Fh is kept out of the log but still reaches the chip record below.
    if (addr != 0x0f) {
        S98_put(0, addr, dat);
    }
    opna_writeRegister(opna, addr, dat);
}

UINT8 mo_i18a(UINT) {
    POPNA opna = &g_opna[0];
    const UINT addr = opna->s.addrl;
    // The joystick port is sampled on each read, not taken from the register image.
    if (addr == 0x0e) {
        return fmboard_getjoy(opna);
    }
    if (addr < 0x10) {
        return psggen_getreg(&opna->psg, addr);
    }
    return opna->s.data;
}

// The OPLs: an address latch and a register image each, S98 devices 2 and 3.
template <UINT N>
struct oplimage {
    static void oaddr(UINT, UINT8 dat) { g_opl3[N].s.addrl = dat; }
    static void odata(UINT, UINT8 dat) {
        g_opl3[N].s.reg[g_opl3[N].s.addrl] = dat;
        S98_put(N, g_opl3[N].s.addrl, dat);
    }
    // Status and data reads are constants, so a guest polling for a timer flag does not see one
    // and cannot read the image back.
    static UINT8 istatus(UINT) { return 0x00; }
    static UINT8 idata(UINT) { return 0xff; }
};

using opl1 = oplimage<2>;
using opl2 = oplimage<3>;

// opl1 sits in both groups, so the upper half of this one and the lower half of 288h share one
// latch and image; opl2 is reached only at 28Ch/28Eh.
constexpr IOOUT mo_o[4] = {opnport<0>::o0, mo_o18a, opl1::oaddr, opl1::odata};
constexpr IOINP mo_i[4] = {opnport<0>::i0, mo_i18a, opl1::istatus, opl1::idata};
constexpr IOOUT mo_o2[4] = {opl1::oaddr, opl1::odata, opl2::oaddr, opl2::odata};
constexpr IOINP mo_i2[4] = {opl1::istatus, opl1::idata, opl2::istatus, opl2::idata};

} // namespace

void boardmo_reset(const VQ7CFG* pConfig) {
    POPNA opna = &g_opna[0];
    const UINT8 opt = pConfig->snd26opt;
    opnboard_resetbuiltin(opna, opt);
    opl3_reset(&g_opl3[2], OPL3_MODE_3812);
    opl3_reset(&g_opl3[3], OPL3_MODE_3812);
    soundrom_loadex(opt & 7, "MO");
    opna->s.base = (opt & 0x10) ? 0x000 : 0x100;
}

void boardmo_bind() {
    POPNA opna = &g_opna[0];
    opnboard_bindbuiltin(opna, 2, 0x40);
    cbuscore_attachsndex(0x188 - opna->s.base, mo_o, mo_i);
    cbuscore_attachsndex(0x288, mo_o2, mo_i2);
}

void boardmo_unbind() {
    cbuscore_detachsndex(0x188 - g_opna[0].s.base);
    cbuscore_detachsndex(0x288);
}
