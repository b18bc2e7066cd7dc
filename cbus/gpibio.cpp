// GPIB board: not built.
#include "cbus/gpibio.h"

void gpibio_initialize(void)
{
}

void gpibio_shutdown(void)
{
}

void gpibio_reset(const VQ7CFG *cfg)
{
    (void)cfg;
}

void gpibio_bind(void)
{
}
