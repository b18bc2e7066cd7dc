// The table of shift and rotate cases that the reference generator runs on
// the portable 80286 core and the cross-built test runs on the native one.
#pragma once

#include <cstdint>
#include <vector>

struct SftCase {
    uint8_t opcode;     // D0h-D3h, C0h, C1h
    uint8_t op;         // reg field
    bool memory;        // memory operand at DS:0100h, else BH or SI
    uint8_t count;      // CL or the immediate (count forms)
    uint16_t value;     // operand before
    uint16_t flags;     // flags word before (OF in bit 11)
};

inline bool sft_word(const SftCase &c)
{
    return c.opcode & 1;
}

inline bool sft_countform(const SftCase &c)
{
    return c.opcode == 0xd2 || c.opcode == 0xd3 || c.opcode == 0xc0 || c.opcode == 0xc1;
}

inline bool sft_immediate(const SftCase &c)
{
    return c.opcode == 0xc0 || c.opcode == 0xc1;
}

// Register operands: r/m 7 (BH) for bytes and 6 (SI) for words, neither
// overlapping CL. Memory operands: mod 0, r/m 6, displacement 0100h.
constexpr uint16_t SFT_DISP = 0x0100;

inline std::vector<SftCase> sft_cases(void)
{
    static const uint16_t bytes[] = {0x00, 0x01, 0x40, 0x7f, 0x80, 0x81, 0xaa, 0xff};
    static const uint16_t words[] = {0x0000, 0x0001, 0x4000, 0x7fff, 0x8000, 0x8001, 0xaaaa, 0xffff, 0x1234};
    static const uint8_t counts[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33};
    static const uint16_t flagsets[] = {0x0000, 0x08d5};
    static const uint8_t opcodes[] = {0xd0, 0xd1, 0xd2, 0xd3, 0xc0, 0xc1};
    std::vector<SftCase> v;
    for (uint8_t opc : opcodes) {
        const bool word = opc & 1;
        const bool counted = !(opc == 0xd0 || opc == 0xd1);
        for (uint8_t op = 0; op < 8; op++) {
            for (int mem = 0; mem < 2; mem++) {
                const uint16_t *vals = word ? words : bytes;
                const size_t nvals = word ? sizeof(words) / 2 : sizeof(bytes) / 2;
                for (size_t i = 0; i < nvals; i++) {
                    for (uint16_t f : flagsets) {
                        if (!counted) {
                            v.push_back({opc, op, mem != 0, 1, vals[i], f});
                            continue;
                        }
                        for (uint8_t n : counts) {
                            v.push_back({opc, op, mem != 0, n, vals[i], f});
                        }
                    }
                }
            }
        }
    }
    return v;
}
