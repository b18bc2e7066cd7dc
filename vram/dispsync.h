// Screen geometry in the index planes, derived from the GDCs' sync parameters.
#pragma once

#include "common/vq7types.h"

struct DSYNC {
    UINT32 text_vbp;
    UINT32 textymax;
    UINT32 grph_vbp;
    UINT32 grphymax;
    UINT32 scrnxpos;
    UINT32 scrnxmax;
    UINT32 scrnxextend;
    UINT32 scrnymax;
    UINT32 textvad;
    UINT32 grphvad;
};

extern DSYNC dsync;

void dispsync_initialize(void);
BOOL dispsync_renewalvertical(void);
BOOL dispsync_renewalhorizontal(void);
BOOL dispsync_renewalmode(void);
