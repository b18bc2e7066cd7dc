// S-MPU98: not built; it is never enabled, so its 16-bit table stays empty.
#include "cbus/smpu98.h"

_SMPU98 smpu98;
COMMNG cm_smpu98[2];
SMPU98OUT16 smpu98_io16outfunc[16];
SMPU98INP16 smpu98_io16inpfunc[16];

void smpu98_construct(void)
{
    cm_smpu98[0] = nullptr;
    cm_smpu98[1] = nullptr;
}

void smpu98_destruct(void)
{
    for (COMMNG &cm : cm_smpu98) {
        commng_destroy(cm);
        cm = nullptr;
    }
}

void smpu98_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    smpu98.enable = 0;
}

void smpu98_bind(void)
{
}

void smpu98_callback(void)
{
}

void smpu98_changeclock(void)
{
}

void smpu98_midipanic(void)
{
}
