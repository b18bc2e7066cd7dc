// Runs the shift and rotate cases on the portable 80286 core and writes one
// line per case: result, flags word (OF in bit 11), clocks and IP after.
#include <cstdio>
#include <cstring>

#include "cpucore.h"
#include "sftcases.h"

namespace {

// Each case gets a fresh machine: setup() clears memory, resets the core and places the
// instruction at CODESEG:0 with its operand. main() then steps the core once and prints the
// outcome. Lines follow the order of sft_cases(), since the reader matches them to cases by
// position.
constexpr UINT16 CODESEG = 0x1000;
constexpr UINT16 DATASEG = 0x3000;

void setup(const SftCase &c)
{
    std::memset(mem, 0, 0x110000);
    CPU_TYPE = 0;
    i286c_reset();
    CPU_CS = CODESEG;
    CPU_CS_BASE = CODESEG << 4;
    CPU_DS = CPU_SS = CPU_ES = DATASEG;
    CPU_DS_BASE = CPU_DS_FIX = CPU_SS_BASE = CPU_SS_FIX = CPU_ES_BASE = DATASEG << 4;
    CPU_IP = 0;
    for (UINT i = 0; i < 8; i++) {
        i286core.s.r.w[i] = static_cast<UINT16>(0x1111 * (i + 1));
    }
    // Must follow the register fill, which would overwrite CL.
    CPU_CL = c.count;
    CPU_FLAG = c.flags;
    UINT32 a = CPU_CS_BASE;
    mem[a++] = c.opcode;
    // 6 means [disp16] in the memory form and SI in the word register form; 7 is BH. Op 4 on BH
    // encodes as E7h.
    const UINT8 rm = c.memory ? 6 : (sft_word(c) ? 6 : 7);
    mem[a++] = static_cast<UINT8>((c.memory ? 0x00 : 0xc0) | (c.op << 3) | rm);
    if (c.memory) {
        mem[a++] = SFT_DISP & 0xff;
        mem[a++] = SFT_DISP >> 8;
        mem[CPU_DS_BASE + SFT_DISP] = static_cast<UINT8>(c.value);
        mem[CPU_DS_BASE + SFT_DISP + 1] = static_cast<UINT8>(c.value >> 8);
    } else if (sft_word(c)) {
        CPU_SI = c.value;
    } else {
        CPU_BH = static_cast<UINT8>(c.value);
    }
    if (sft_immediate(c)) {
        mem[a++] = c.count;
    }
}

UINT result(const SftCase &c)
{
    if (c.memory) {
        const UINT32 a = CPU_DS_BASE + SFT_DISP;
        return sft_word(c) ? (mem[a] | (mem[a + 1] << 8)) : mem[a];
    }
    return sft_word(c) ? CPU_SI : CPU_BH;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    FILE *f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    for (const SftCase &c : sft_cases()) {
        setup(c);
        CPU_REMAINCLOCK = CPU_BASECLOCK = 100000;
        i286c_step();
        // IP began at 0, so it equals the instruction length.
        std::fprintf(f, "%04X %04X %d %04X\n", result(c), CPU_FLAG, 100000 - CPU_REMAINCLOCK, CPU_IP);
    }
    // Buffered output may fail only at the close, so fclose decides the exit code.
    return std::fclose(f) == 0 ? 0 : 1;
}
