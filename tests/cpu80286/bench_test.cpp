// Speed of both cores on a register loop, reported as instructions per second.
#include <chrono>
#include <cstdio>

#include "i286fixture.h"

namespace {

class Benchmark : public I286Test {
protected:
    // Runs INC AX / ADD BX,AX / LOOP back for the given iterations; returns
    // instructions per second.
    double loop(bool v30, UINT16 iterations, UINT rounds)
    {
        CPU_IP = 0;
        code({0x40, 0x01, 0xc3, 0xe2, 0xfb, 0xf4});
        const auto start = std::chrono::steady_clock::now();
        for (UINT r = 0; r < rounds; r++) {
            CPU_IP = 0;
            CPU_CX = iterations;
            while (!(CPU_IP == 5 && CPU_CX == 0)) {
                CPU_REMAINCLOCK = 0x100000;
                CPU_BASECLOCK = 0x100000;
                v30 ? v30c() : i286c();
            }
        }
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
        return 3.0 * iterations * rounds / t.count();
    }
};

} // namespace

TEST_F(Benchmark, RegisterLoop)
{
    v30cinit();
    for (bool v30 : {false, true}) {
        CPU_TYPE = v30 ? 1 : 0;
        const double ips = loop(v30, 60000, 200);
        std::printf("%s core: %.1f million instructions per second\n", v30 ? "V30" : "80286", ips / 1e6);
        RecordProperty(v30 ? "v30_mips" : "i286_mips", static_cast<int>(ips / 1e6));
        EXPECT_EQ(CPU_AX, static_cast<UINT16>(60000u * 200u * (v30 ? 2u : 1u)));
    }
}
