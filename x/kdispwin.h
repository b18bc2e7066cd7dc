// Key-display window: its configuration section and the GTK window.
#pragma once

#include "common/vq7types.h"

struct KDISPCFG {
    int posx;
    int posy;
    UINT8 mode;     // 128 MIDI mode, anything else FM mode
    UINT8 type;
};

extern KDISPCFG kdispcfg;

void kdispwin_readini(void);
void kdispwin_writeini(void);

BOOL kdispwin_initialize(void);
void kdispwin_create(void);
void kdispwin_destroy(void);
// Once per frame reset with the frames counted.
void kdispwin_draw(UINT8 frames);
