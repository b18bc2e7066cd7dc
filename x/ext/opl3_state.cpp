// State-file image of the OPL3 chip records (their register state only: the
// generator is rebuilt from the registers when the board binds again) and of
// the boards' OPL3 cores.
#include <vector>

#include "pccore.h"
#include "sound/fmboard.h"
#include "x/ext/opl3_state.h"

namespace {

constexpr int YMF262_CLOCK = 14400000;

} // namespace

int opl3_sfsave(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl) {
    (void)tbl;
    return statflag_write(sfh, &opl3->s, sizeof(opl3->s));
}

int opl3_sfload(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl) {
    (void)tbl;
    return statflag_read(sfh, &opl3->s, sizeof(opl3->s));
}

int opl3_sfsave_chips(STFLAGH sfh) {
    int ret = 0;
    for (auto& o : g_opl3) {
        ret |= opl3_sfsave(&o, sfh, nullptr);
    }
    std::vector<UINT8> img(ymf::FLAGSAVE_SIZE);
    for (ymf::Instance* core : g_ymf_opl3) {
        const UINT32 size = core ? YMF262FlagSave(core, img.data()) : 0;
        ret |= statflag_write(sfh, &size, sizeof(size));
        if (size) {
            ret |= statflag_write(sfh, img.data(), size);
        }
    }
    return ret;
}

int opl3_sfload_chips(STFLAGH sfh) {
    int ret = 0;
    for (auto& o : g_opl3) {
        ret |= opl3_sfload(&o, sfh, nullptr);
    }
    std::vector<UINT8> img(ymf::FLAGSAVE_SIZE);
    for (ymf::Instance*& core : g_ymf_opl3) {
        UINT32 size = 0;
        if (statflag_read(sfh, &size, sizeof(size)) != 0) {
            return STATFLAG_FAILURE;
        }
        if (size == 0) {
            continue;
        }
        if (size != ymf::FLAGSAVE_SIZE || statflag_read(sfh, img.data(), size) != 0) {
            return STATFLAG_FAILURE;
        }
        // the board's bind keeps an existing core, so the state survives
        if (!core) {
            core = YMF262Init(YMF262_CLOCK, (int)vq7cfg.samplingrate);
        }
        if (core) {
            YMF262FlagLoad(core, img.data(), size);
        }
    }
    return ret;
}
