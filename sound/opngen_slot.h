// Envelope of one slot, shared by the OPN and OPL generators over their own
// slot records: key on and off, the release-rate write, and the step at the
// internal rate. They differ only in what follows the first decay, which the
// caller gives.
#pragma once

#include "sound/opngen.h"

// Attack from the start unless already keyed; true when it restarted (the
// caller then clears the channel's feedback for slot 1).
template <typename SLOT>
inline bool fmslot_keyon(SLOT* slot) {
    if (slot->env_mode > EM_RELEASE) {
        return false;
    }
    slot->freq_cnt = 0;
    slot->env_mode = EM_ATTACK;
    slot->env_cnt = 0;
    slot->env_end = ENV_DECAY_START;
    slot->env_inc = slot->env_inc_attack;
    return true;
}

// Release from the level reached; an attack is first turned into its level.
template <typename SLOT>
inline void fmslot_keyoff(SLOT* slot, const SINT32* envcurve) {
    if (slot->env_mode > EM_RELEASE) {
        slot->env_mode = EM_RELEASE;
        if (!(slot->env_cnt & ENV_DECAY_START)) {
            slot->env_cnt = (envcurve[slot->env_cnt >> 16] << 16) + ENV_DECAY_START;
        }
        slot->env_end = ENV_OFF;
        slot->env_inc = slot->env_inc_release;
    }
}

// After a write of the release rate (register 80h value): a releasing slot
// takes the new rate, and SL 15 with RR 15 ends it at once.
template <typename SLOT>
inline void fmslot_setrelease(SLOT* slot, UINT8 value) {
    slot->env_inc_release = slot->release[slot->envratio];
    if (slot->env_mode == EM_RELEASE) {
        slot->env_inc = slot->env_inc_release;
        if (value == 0xff) {
            slot->env_mode = EM_OFF;
            slot->env_cnt = ENV_OFF;
            slot->env_end = ENV_OFF + 1;
            slot->env_inc = 0;
        }
    }
}

// One internal sample of the envelope; a slot that ends clears bit s of the
// channel's playing mask. decay2(slot) gives the increment after the first
// decay.
template <typename CH, typename SLOT, typename DECAY2>
inline void fmslot_envstep(CH* ch, SLOT* slot, int s, DECAY2 decay2) {
    slot->env_cnt += slot->env_inc;
    if (slot->env_cnt < slot->env_end) {
        return;
    }
    switch (slot->env_mode) {
    case EM_ATTACK:
        slot->env_mode = EM_DECAY1;
        slot->env_cnt = ENV_DECAY_START;
        slot->env_end = slot->decaylevel;
        slot->env_inc = slot->env_inc_decay1;
        break;

    case EM_DECAY1:
        slot->env_mode = EM_DECAY2;
        slot->env_cnt = slot->decaylevel;
        slot->env_end = ENV_OFF;
        slot->env_inc = decay2(slot);
        break;

    case EM_RELEASE:
        slot->env_mode = EM_OFF;
        [[fallthrough]];
    case EM_DECAY2:
        slot->env_cnt = ENV_OFF;
        slot->env_end = ENV_OFF + 1;
        slot->env_inc = 0;
        ch->playing &= (UINT8)~(1 << s);
        break;

    default:
        break;
    }
}
