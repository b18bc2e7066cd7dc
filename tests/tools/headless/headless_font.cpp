// Host fonts: the headless host has none.
#include "x/fontmng.h"

// Answers the font manager calls with no fonts: creation and glyph lookups return null, and the
// size queries fail for that null handle.
int fontmng_init(void)
{
    return SUCCESS;
}

void fontmng_setdeffontname(const char *name)
{
    (void)name;
}

const char *fontmng_getdeffontname(void)
{
    return "";
}

FNTMNG fontmng_create(int size, UINT type, const char *fontface)
{
    (void)size;
    (void)type;
    (void)fontface;
    return nullptr;
}

void fontmng_destroy(FNTMNG hdl)
{
    (void)hdl;
}

FNTDAT fontmng_get(FNTMNG hdl, const char *str)
{
    (void)hdl;
    (void)str;
    return nullptr;
}

int fontmng_getsize(FNTMNG hdl, const char *str, POINT_T *pt)
{
    (void)str;
    (void)pt;
    // Handles from fontmng_create are null, so this gives FAILURE; pt is not filled in.
    return hdl ? SUCCESS : FAILURE;
}

int fontmng_getdrawsize(FNTMNG hdl, const char *str, POINT_T *pt)
{
    (void)str;
    (void)pt;
    return hdl ? SUCCESS : FAILURE;
}
