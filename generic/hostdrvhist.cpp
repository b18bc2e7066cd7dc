// The history of shared host folders.
#include "generic/hostdrvhist.h"

#include <cstring>

#include "common/qolstr.h"

char s_hostdrvdir[HOSTDRV_HISTORY][HOSTDRV_HISTORYSLOT];

void hostdrv_setcurrentpath(const char *newpath)
{
    if (newpath == nullptr || newpath[0] == '\0') {
        return;
    }
    UINT found = HOSTDRV_HISTORY - 1;   // not listed: the oldest goes
    for (UINT i = 0; i < HOSTDRV_HISTORY; i++) {
        if (qolutf8_cmp(s_hostdrvdir[i], newpath) == 0) {
            found = i;
            break;
        }
    }
    // Slots 0 to found - 1 move down by one over slot found: with 3, slots 0-2 land in 1-3; with 0
    // nothing moves. The ranges overlap, hence memmove.
    std::memmove(s_hostdrvdir[1], s_hostdrvdir[0], (size_t)found * HOSTDRV_HISTORYSLOT);
    qolutf8_ncpy(s_hostdrvdir[0], newpath, MAX_PATH);
}
