// The history of shared host folders, the most recent first; kept in its
// own section of the configuration file by the front end.
#pragma once

#include "common/vq7types.h"

constexpr UINT HOSTDRV_HISTORY = 10;
constexpr UINT HOSTDRV_HISTORYSLOT = 16384;   // a path uses at most MAX_PATH bytes

extern char s_hostdrvdir[HOSTDRV_HISTORY][HOSTDRV_HISTORYSLOT];

// Puts the folder in slot 0: one already listed moves there, a new one
// pushes the oldest out. An empty path changes nothing.
void hostdrv_setcurrentpath(const char *newpath);
