// Software-keyboard window: its configuration section and the GTK window.
#pragma once

#include "common/vq7types.h"

struct SKBDCFG {
    int posx;
    int posy;
};

extern SKBDCFG skbdcfg;

void skbdwin_readini(void);
void skbdwin_writeini(void);

BOOL skbdwin_initialize(void);
void skbdwin_deinitialize(void);
void skbdwin_create(void);
void skbdwin_destroy(void);
// Once per frame reset: redraws when the picture or the lamps changed.
void skbdwin_process(void);
