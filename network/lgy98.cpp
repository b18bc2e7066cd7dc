// LGY-98 board and bridge: not built; the board is never enabled.
#include "network/lgy98.h"

LGY98CFG lgy98cfg;

void lgy98_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    lgy98cfg.enabled = 0;
}

void lgy98_bind(void)
{
}

void lgy98_ob200_16(UINT port, UINT16 dat)
{
    (void)port;
    (void)dat;
}

UINT16 lgy98_ib200_16(UINT port)
{
    (void)port;
    return 0xffff;
}

void vq7net_reset(const VQ7CFG *cfg)
{
    (void)cfg;
}

void vq7net_bind(void)
{
}
