// PC-9861K: not built; no port object is ever opened.
#include "cbus/pc9861k.h"

void pc9861k_initialize(void)
{
}

void pc9861k_deinitialize(void)
{
}

void pc9861k_reset(const VQ7CFG *cfg)
{
    (void)cfg;
}

void pc9861k_bind(void)
{
}

void pc9861k_midipanic(void)
{
}
