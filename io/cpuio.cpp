// Processor-control ports.
#include "io/cpuio.h"

#include "cpucore.h"
#include "pccore.h"
#include "io/epsonio.h"
#include "io/iocore.h"
#include "io/nmiio.h"

// The written value is ignored. cpumode is taken from CPU_ISPM before the reset is requested, so
// epsonio_ic03 can report afterwards which mode the CPU was in: 50h for protected mode, 52h
// otherwise.
void cpuio_of0(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    epsonio.cpumode = CPU_ISPM ? 0x50 : 0x52;
    // The reset also masks A20, so port F2h reads FFh until F2h or F6h opens the gate again.
    CPU_ADRSMASK = CPU_ADRSMASK_A20OFF;
    CPU_RESETREQ = 1;
    nevent_forceexit();
}

void cpuio_of2(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
}

UINT8 cpuio_if0(UINT port)
{
    (void)port;
    return (pccore.sound & 0x80) ? 0x18 : 0x00;
}

UINT8 cpuio_if2(UINT port)
{
    (void)port;
    // Only bit 0 carries the gate state, set while A20 is masked; the other bits read as ones.
    return (CPU_ADRSMASK == CPU_ADRSMASK_A20OFF) ? 0xff : 0xfe;
}

#if !defined(VQ7_I286)
void cpuio_of6(UINT port, UINT8 dat)
{
    (void)port;
    // 02h opens the gate and 03h closes it; other values leave the mask as it is.
    if (dat == 0x02) {
        CPU_ADRSMASK = CPU_ADRSMASK_A20ON;
    } else if (dat == 0x03) {
        CPU_ADRSMASK = CPU_ADRSMASK_A20OFF;
    }
}

UINT8 cpuio_if6(UINT port)
{
    (void)port;
    UINT8 ret = 0;
    if (CPU_ADRSMASK == CPU_ADRSMASK_A20OFF) {
        ret |= 0x01;
    }
    if (nmiio.enable) {
        ret |= 0x02;
    }
    return ret;
}
#endif

void cpuio_bind(void)
{
#if !defined(VQ7_I286)
    // Slots follow the even ports from F0h, so F6h belongs at index 3 and the unused F4h needs its
    // null.
    static const IOOUT outs[8] = {cpuio_of0, cpuio_of2, nullptr, cpuio_of6,
                                  nullptr,   nullptr,   nullptr, nullptr};
    static const IOINP inps[8] = {cpuio_if0, cpuio_if2, nullptr, cpuio_if6,
                                  nullptr,   nullptr,   nullptr, nullptr};
#else
    static const IOOUT outs[8] = {cpuio_of0, cpuio_of2, nullptr, nullptr,
                                  nullptr,   nullptr,   nullptr, nullptr};
    static const IOINP inps[8] = {cpuio_if0, cpuio_if2, nullptr, nullptr,
                                  nullptr,   nullptr,   nullptr, nullptr};
#endif
    iocore_attachsysoutex(0xf0, 0xf1, outs, 8);
    iocore_attachsysinpex(0xf0, 0xf1, inps, 8);
}
