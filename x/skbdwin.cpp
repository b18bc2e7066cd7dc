// The "VQ7 software keyboard" section of the configuration file.
#include "x/skbdwin.h"

#include "x/ini.h"
#include "x/main.h"

SKBDCFG skbdcfg;

namespace {

const char title[] = "VQ7 software keyboard";

// Shared by reading and writing, so a key added here is handled by both.
const INITBL items[] = {
    {"WindposX", INITYPE_SINT32, &skbdcfg.posx, 0},
    {"WindposY", INITYPE_SINT32, &skbdcfg.posy, 0},
};

}  // namespace

void skbdwin_readini(void)
{
    // Sets both positions to 0 first, so no earlier value is left going into the read.
    skbdcfg = SKBDCFG();
    ini_read(modulefile, title, items, NELEMENTS(items));
}

void skbdwin_writeini(void)
{
    ini_write(modulefile, title, items, NELEMENTS(items), FALSE);
}
