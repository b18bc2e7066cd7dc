// MPU-PC98II: not built; its ports read as an absent board and no port object is opened.
#include "cbus/mpu98ii.h"

_MPU98II mpu98;
COMMNG cm_mpu98;

void mpu98ii_construct(void)
{
    cm_mpu98 = nullptr;
}

void mpu98ii_destruct(void)
{
    commng_destroy(cm_mpu98);
    cm_mpu98 = nullptr;
}

void mpu98ii_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    mpu98.enable = 0;
}

void mpu98ii_bind(void)
{
}

void mpu98ii_callback(void)
{
}

void mpu98ii_changeclock(void)
{
}

void mpu98ii_midipanic(void)
{
}

void mpu98ii_o0(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
}

UINT8 mpu98ii_i0(UINT port)
{
    (void)port;
    return 0xff;
}

void mpu98ii_o2(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
}

UINT8 mpu98ii_i2(UINT port)
{
    (void)port;
    return 0xff;
}
