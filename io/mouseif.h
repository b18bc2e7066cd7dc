// Bus-mouse interface.
#pragma once

#include "common/vq7types.h"

struct VQ7CFG;

struct _MOUSEIF {
    UINT8 mouseb;       // button bits as the host manager reports them
    SINT16 x;           // movement gathered since the last frame
    SINT16 y;
};

extern _MOUSEIF mouseif;

void mouseif_reset(const VQ7CFG *cfg);
void mouseif_bind(void);
void mouseif_sync(void);
