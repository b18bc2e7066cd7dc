// Program-wide names and paths fixed at start-up.
#pragma once

#include "common/vq7types.h"

extern const char appname[];            // names the folder, the file and the states
extern char modulefile[MAX_PATH];       // the configuration file
extern char statpath[MAX_PATH];         // prefix of every save-state file name
extern char timidity_cfgfile_path[MAX_PATH];

enum {
    SCRNMODE_FULLSCREEN = 0x01,
    SCRNMODE_HIGHCOLOR = 0x02,
    SCRNMODE_ROTATE = 0x10,
    SCRNMODE_ROTATEDIR = 0x20,
    SCRNMODE_ROTATELEFT = 0x10,
    SCRNMODE_ROTATERIGHT = 0x30,
    SCRNMODE_ROTATEMASK = 0x30
};

extern UINT8 scrnmode;
