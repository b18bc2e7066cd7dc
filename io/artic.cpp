// ARTIC counter: 307.2 kHz from the processor clock, counted twice so that
// both base clocks divide it evenly (13 and 16 per count).
#include "io/artic.h"

#include "cpucore.h"
#include "pccore.h"
#include "io/iocore.h"

// Derives a running counter from the processor clock on demand. Reads compute the current value
// without changing any state; artic_callback folds the whole counts into the stored pair and so
// keeps the elapsed difference small. It has to run before that difference outgrows 31 bits, or it
// turns negative and is not counted.
_ARTIC artic;

namespace {

inline SINT32 divisor(void)
{
    return (SINT32)(pccore.multiple * ((pccore.cpumode & CPUMODE_8MHZ) ? 13 : 16));
}

inline SINT32 elapsed2(void)
{
    const UINT32 now2 = (UINT32)CPU_CLOCKCOUNT * 2;
    return (SINT32)(now2 - (UINT32)artic.lastclk2);
}

UINT32 counter_now(void)
{
    const SINT32 elapsed = elapsed2();
    const SINT32 div = divisor();
    UINT32 counter = (UINT32)artic.counter;
    if (elapsed > 0 && div > 0) {
        counter += (UINT32)(elapsed / div);
    }
    return counter;
}

}  // namespace

void artic_callback(void)
{
    const SINT32 elapsed = elapsed2();
    const SINT32 div = divisor();
    if (elapsed > 0 && div > 0) {
        const SINT32 n = elapsed / div;
        artic.counter = (SINT32)((UINT32)artic.counter + (UINT32)n);
        // Moves on by the counted part only, so the remainder is kept: with a divisor of 52, 200
        // elapsed gives 3 counts, adds 156 and leaves 44.
        artic.lastclk2 = (SINT32)((UINT32)artic.lastclk2 + (UINT32)(n * div));
    }
}

void artic_o5f(UINT port, UINT8 dat)
{
    (void)port;
    (void)dat;
    CPU_REMAINCLOCK -= 20;
}

UINT8 artic_i5c(UINT port)
{
    (void)port;
    return (UINT8)counter_now();
}

UINT8 artic_i5d(UINT port)
{
    (void)port;
    return (UINT8)(counter_now() >> 8);
}

UINT8 artic_i5f(UINT port)
{
    (void)port;
    return (UINT8)(counter_now() >> 16);
}

UINT16 artic_r16(UINT port)
{
    const UINT32 counter = counter_now();
    return (UINT16)((port & 2) ? (counter >> 8) : counter);
}

void artic_reset(const VQ7CFG *cfg)
{
    (void)cfg;
    artic.lastclk2 = 0;
    artic.counter = 0;
}

void artic_bind(void)
{
    iocore_attachout(0x5f, artic_o5f);
    iocore_attachinp(0x5c, artic_i5c);
    iocore_attachinp(0x5d, artic_i5d);
    // 5Eh repeats the middle byte, matching artic_r16, where a read there starts at bit 8.
    iocore_attachinp(0x5e, artic_i5d);
    iocore_attachinp(0x5f, artic_i5f);
}
