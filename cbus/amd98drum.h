// Drum sounds of the AMD-98 for the PCM track mixer.
#pragma once

#include "common/vq7types.h"
#include "sound/pcmmix.h"

enum { AMD98_DRUMS = 4 };

// Builds the four samples at `rate` into the tracks' data (a track whose
// sound is empty or cannot be allocated keeps none).
void amd98drum_build(PMIXTRK* trk, UINT rate);
void amd98drum_free(PMIXTRK* trk);
