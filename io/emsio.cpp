// EMS windows and bank memory: neither is fitted in this build, so the
// frames stay on main memory and no port is decoded.
#include "io/emsio.h"

BMSIOCFG bmsiocfg;

void emsio_reset(const VQ7CFG *cfg)
{
    (void)cfg;
}

void emsio_bind(void)
{
}

void bmsio_set(void)
{
}

void bmsio_reset(const VQ7CFG *cfg)
{
    (void)cfg;
}

void bmsio_bind(void)
{
}
