// State-file image of an OPNA chip record: the register state, the
// alternative generator's record when it is in use, the ADPCM unit.
#include <algorithm>
#include <vector>

#include "pccore.h"
#include "sound/altfm/opna_flat.h"
#include "x/ext/opna_state.h"

namespace {

// A loaded ADPCM unit is held to the ranges its decoder keeps.
void boundadpcm(ADPCM ad) {
    ad->samp = std::clamp(ad->samp, -32767, 32767);
    ad->delta = std::clamp(ad->delta, 127, 24000);
    ad->remain = std::clamp<SINT32>(ad->remain, -ADTIMING, ADTIMING);
    ad->out0 = std::clamp(ad->out0, -65536, 65536);
    ad->out1 = std::clamp(ad->out1, -65536, 65536);
    ad->fb = std::clamp(ad->fb, -65536, 65536);
    ad->fifopos &= 1;
}

} // namespace

int opna_sfsave(PCOPNA opna, STFLAGH sfh, const SFENTRY* tbl) {
    (void)tbl;
    int ret = statflag_write(sfh, &opna->s, sizeof(opna->s));
    // a generator that does not exist has no record to save
    const UINT8 altfm = (enable_altfm && opna->altfm) ? 1 : 0;
    ret |= statflag_write(sfh, &altfm, sizeof(altfm));
    if (altfm) {
        std::vector<UINT8> data(altfm_opnadata_size);
        OPNA_DataSave(opna->altfm, data.data());
        ret |= statflag_write(sfh, data.data(), altfm_opnadata_size);
    }
    if (opna->s.cCaps & OPNA_HAS_ADPCM) {
        ret |= statflag_write(sfh, &opna->adpcm, sizeof(opna->adpcm));
    }
    return ret;
}

int opna_sfload(POPNA opna, STFLAGH sfh, const SFENTRY* tbl) {
    (void)tbl;
    int ret = statflag_read(sfh, &opna->s, sizeof(opna->s));
    UINT8 altfm = 0;
    const int flag = statflag_read(sfh, &altfm, sizeof(altfm));
    ret |= flag;
    if (flag == 0) {
        enable_altfm = altfm;
        if (altfm) {
            std::vector<UINT8> data(altfm_opnadata_size);
            const int r = statflag_read(sfh, data.data(), altfm_opnadata_size);
            ret |= r;
            // without a generator the record is read past and dropped; the
            // drum samples come first so that the loaded positions stay
            if (r == 0 && opna->altfm) {
                char path[MAX_PATH];
                getbiospath(path, "", sizeof(path));
                OPNA_LoadRhythmSample(opna->altfm, path);
                OPNA_DataLoad(opna->altfm, data.data());
                opna->altfmloaded = true;
            }
        }
    }
    if (opna->s.cCaps & OPNA_HAS_ADPCM) {
        ret |= statflag_read(sfh, &opna->adpcm, sizeof(opna->adpcm));
        boundadpcm(&opna->adpcm);
        adpcm_update(&opna->adpcm);
    }
    return ret;
}
