// The host configuration record and the remembered folders of the front end.
#pragma once

#include "common/vq7types.h"

// Host settings of one communication port.
struct COMCFG {
    UINT8 direct;
    UINT8 port;
    UINT8 def_en;
    UINT8 param;
    UINT32 speed;
    char mout[MAX_PATH];
    char min[MAX_PATH];
    char mdl[64];
    char def[MAX_PATH];
};

struct VQ7OSCFG {
    char titles[256];
    UINT32 paddingx;
    UINT32 paddingy;
    UINT8 NOWAIT;
    UINT8 DRAW_SKIP;
    UINT8 DISPCLK;
    UINT8 KEYBOARD;
    UINT8 F12KEY;
    UINT8 MOUSE_SW;
    UINT8 JOYPAD1;
    UINT8 JOYPAD2;
    UINT8 JOY1BTN[4];
    UINT8 JOYAXISMAP[2][2];
    UINT8 JOYBTNMAP[2][4];
    char JOYDEV[2][MAX_PATH];
    COMCFG mpu;
    COMCFG smpuA;
    COMCFG smpuB;
    COMCFG com[3];
    UINT8 confirm;
    UINT8 resume;
    UINT8 statsave;
    UINT8 toolwin;
    UINT8 keydisp;
    UINT8 softkbd;
    UINT8 hostdrv_write;
    UINT8 jastsnd;
    UINT8 I286SAVE;
    UINT8 xrollkey;
    UINT8 snddrv;
    char MIDIDEV[2][MAX_PATH];
    char MIDIDEVA[2][MAX_PATH];
    char MIDIDEVB[2][MAX_PATH];
    UINT32 MIDIWAIT;
    UINT8 mouse_move_ratio;
    UINT8 disablemmx;
    UINT8 drawinterp;
    UINT8 F11KEY;
    UINT8 readonly;
};

extern VQ7OSCFG vq7oscfg;
// The record as it was just before the configuration file was read.
extern VQ7OSCFG vq7oscfg_default;

// Folders last used by the file choosers.
extern char fddfolder[MAX_PATH];
extern char hddfolder[MAX_PATH];
extern char bmpfilefolder[MAX_PATH];
// Bit 1: never ask the window manager for full screen.
extern UINT32 ignore_fullscreen_mode;
