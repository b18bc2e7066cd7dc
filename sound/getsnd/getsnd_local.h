// Internal interface between the WAVE parser, the block decoders and the converters.
#pragma once

#include "sound/getsnd/getsnd.h"

// Fills the format and decoder fields of `snd` from a RIFF image; 0 or 1.
UINT getwave_open(_GETSND* snd, const UINT8* ptr, UINT size);

// The converter for a file/output form; null when there is none.
GSCNV getsnd_selectcnv(UINT filestereo, UINT filebit, UINT outstereo, int mode);

inline UINT getsnd_le16(const UINT8* p) { return p[0] | (p[1] << 8); }
inline UINT32 getsnd_le32(const UINT8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((UINT32)p[3] << 24);
}
