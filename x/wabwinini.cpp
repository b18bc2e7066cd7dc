// The window accelerator's section of the configuration file.
#include "x/wabwinini.h"

#include <cstring>

#include "wab/wab.h"
#include "x/ini.h"
#include "x/main.h"
#include "x/oscfg.h"

namespace {

// Loads and stores vq7wabcfg through one table of keys, shared by both directions so that they
// cannot differ.
const char s_wabwndapp[] = "VQ7 Window Accelerator";

const INITBL s_wabwndini[] = {
    {"WindposX", INITYPE_SINT32, &vq7wabcfg.posx, 0},
    {"WindposY", INITYPE_SINT32, &vq7wabcfg.posy, 0},
    {"MULTIWND", INITYPE_BOOL, &vq7wabcfg.multiwindow, 0},
    {"MULTHREAD", INITYPE_BOOL, &vq7wabcfg.multithread, 0},
    {"HALFTONE", INITYPE_BOOL, &vq7wabcfg.halftone, 0},
};

}  // namespace

void wabwin_readini(void)
{
    // Fields without a key in the table, such as readonly, start at zero.
    std::memset(&vq7wabcfg, 0, sizeof(vq7wabcfg));
    ini_read(modulefile, s_wabwndapp, s_wabwndini, NELEMENTS(s_wabwndini));
}

void wabwin_writeini(void)
{
    // Taken from the main settings on each write; when it is set, the file is left untouched.
    vq7wabcfg.readonly = vq7oscfg.readonly;
    if (!vq7wabcfg.readonly) {
        ini_write(modulefile, s_wabwndapp, s_wabwndini, NELEMENTS(s_wabwndini), FALSE);
    }
}
