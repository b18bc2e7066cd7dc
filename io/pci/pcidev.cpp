// PCI configuration space: no bus is built, so the configuration ports read
// as an empty bus.
#include "io/pci/pcidev.h"

#include <cstring>

_PCIDEV pcidev;

void pcidev_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    std::memset(&pcidev, 0, sizeof(pcidev));
}

void pcidev_bind(void)
{
}

void pcidev_basereset(void)
{
}

void pcidev_w16_0xcfc(UINT port, UINT16 value)
{
    (void)port;
    (void)value;
}

UINT16 pcidev_r16_0xcfc(UINT port)
{
    (void)port;
    return 0xffff;
}

void pcidev_w32(UINT port, UINT32 value)
{
    (void)port;
    (void)value;
}

UINT32 pcidev_r32(UINT port)
{
    (void)port;
    return 0xffffffff;
}
