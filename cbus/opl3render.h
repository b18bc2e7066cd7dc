// Renders a YMF262 core's first two channels into a stereo stream through a
// board's gain function mix(out, left, right).
#pragma once

#include <cstring>

#include "common/vq7types.h"
#include "sound/ymf/ymf262.h"

template <class MIX>
void ymf262_render(ymf::Instance* chip, SINT32* pcm, UINT count, MIX mix) {
    SINT16 buf[4][256];
    SINT16* bufs[4] = {buf[0], buf[1], buf[2], buf[3]};
    while (count) {
        const UINT n = (count < 256) ? count : 256;
        std::memset(buf, 0, sizeof(buf));
        YMF262UpdateOne(chip, bufs, (int)n);
        for (UINT i = 0; i < n; i++) {
            mix(pcm, buf[0][i], buf[1][i]);
            pcm += 2;
        }
        count -= n;
    }
}
