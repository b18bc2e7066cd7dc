// The "VQ7 keydisp" section of the configuration file.
#include "x/kdispwin.h"

#include "x/ini.h"
#include "x/main.h"

// Keeps the key-display settings in a section of their own: reading first zeroes them, so a
// missing key leaves 0, and writing appends the section to a file that initsave has just renewed.
KDISPCFG kdispcfg;

namespace {

const char title[] = "VQ7 keydisp";

const INITBL items[] = {
    {"WindposX", INITYPE_SINT32, &kdispcfg.posx, 0},
    {"WindposY", INITYPE_SINT32, &kdispcfg.posy, 0},
    {"keydmode", INITYPE_UINT8, &kdispcfg.mode, 0},
    {"windtype", INITYPE_BOOL, &kdispcfg.type, 0},
};

}  // namespace

void kdispwin_readini(void)
{
    kdispcfg = KDISPCFG();
    ini_read(modulefile, title, items, NELEMENTS(items));
}

void kdispwin_writeini(void)
{
    ini_write(modulefile, title, items, NELEMENTS(items), FALSE);
}
