// The native shift and rotate handlers against the portable 80286 core's
// results over the shared case table (argv[1], written by the reference
// generator), and the cases where the two cores differ on purpose.
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "sftcases.h"
#include "thirdcfg/i286a.h"
#include "thirdcfg/i286a_shift.h"

extern "C" void sft_run(void (*entry)(void), UINT8 *memory, const UINT8 *iflags);

namespace {

struct Access {
    char kind;      // 'r' byte read, 'R' word read, 'w' byte write, 'W' word write
    UINT32 address;
    UINT32 value;
    UINT16 flags;   // the record's flags word at the call
};

std::vector<Access> accesses;
bool badmodrm;

I286AREGS &R = i286acore.s;
UINT8 *const M = i286acore.m;

} // namespace

// Only [disp16] is used by the cases; any other form means a decoding fault.
extern "C" UINT32 i286a_ea(UINT32 modrm)
{
    if ((modrm & 0xc7) != 0x06) {
        badmodrm = true;
        return 0;
    }
    const UINT32 a = R.cs_base + R.ip;
    const UINT32 disp = M[a] | (M[a + 1] << 8);
    R.ip = static_cast<UINT16>(R.ip + 2);
    return R.ds_fix + disp;
}

extern "C" UINT32 i286a_memoryread(UINT32 address)
{
    accesses.push_back({'r', address, M[address], R.flag});
    return M[address];
}

extern "C" UINT32 i286a_memoryread_w(UINT32 address)
{
    const UINT32 v = M[address] | (M[address + 1] << 8);
    accesses.push_back({'R', address, v, R.flag});
    return v;
}

extern "C" void i286a_memorywrite(UINT32 address, UINT32 value)
{
    accesses.push_back({'w', address, value, R.flag});
    M[address] = static_cast<UINT8>(value);
}

extern "C" void i286a_memorywrite_w(UINT32 address, UINT32 value)
{
    accesses.push_back({'W', address, value, R.flag});
    M[address] = static_cast<UINT8>(value);
    M[address + 1] = static_cast<UINT8>(value >> 8);
}

namespace {

enum Place { REGISTER, DIRECT, ROUTED, ODDWORD };

constexpr UINT16 CODESEG = 0x1000;

void (*entry(UINT8 opcode))(void)
{
    switch (opcode) {
    case 0xd0: return i286asft8_1;
    case 0xd1: return i286asft16_1;
    case 0xd2: return i286asft8_cl;
    case 0xd3: return i286asft16_cl;
    case 0xc0: return i286asft8_d8;
    default: return i286asft16_d8;
    }
}

struct Outcome {
    UINT result;
    UINT16 flags;
    int clocks;
    UINT16 ip;
    UINT32 address;     // of the memory operand
    bool others;        // the other registers kept their values
};

void setseg(UINT16 ds)
{
    R.ds = ds;
    R.ds_base = R.ds_fix = static_cast<UINT32>(ds) << 4;
}

// Sets up the record, the code at CODESEG:0 and the operand, and runs the
// opcode's handler (the opcode byte itself is consumed by the run loop).
Outcome run(const SftCase &c, Place p, UINT16 codeseg = CODESEG)
{
    std::memset(&R, 0, sizeof(R));
    accesses.clear();
    badmodrm = false;
    for (UINT i = 0; i < 8; i++) {
        R.r.w[i] = static_cast<UINT16>(0x1111 * (i + 1));
    }
    R.r.b[2] = c.count;
    R.flag = c.flags;
    R.cs = codeseg;
    R.cs_base = static_cast<UINT32>(codeseg) << 4;
    R.ip = 1;
    R.adrsmask = 0xfffff;
    setseg(p == ROUTED ? 0xb000 : 0x3000);
    const bool word = sft_word(c);
    const UINT16 disp = (p == ODDWORD) ? SFT_DISP + 1 : SFT_DISP;
    UINT32 a = R.cs_base;
    M[a++] = c.opcode;
    const UINT8 rm = (p != REGISTER) ? 6 : (word ? 6 : 7);
    M[a++] = static_cast<UINT8>((p != REGISTER ? 0x00 : 0xc0) | (c.op << 3) | rm);
    const UINT32 operand = R.ds_fix + disp;
    if (p != REGISTER) {
        M[a++] = disp & 0xff;
        M[a++] = disp >> 8;
        M[operand] = static_cast<UINT8>(c.value);
        M[operand + 1] = static_cast<UINT8>(c.value >> 8);
    } else if (word) {
        R.r.w[6] = c.value;
    } else {
        R.r.b[7] = static_cast<UINT8>(c.value);
    }
    if (sft_immediate(c)) {
        M[a++] = c.count;
    }
    I286AREGS before = R;
    R.remainclock = 1000;
    sft_run(entry(c.opcode), M, iflags.data());
    Outcome o{};
    o.clocks = 1000 - R.remainclock;
    o.flags = R.flag;
    o.ip = R.ip;
    o.address = operand;
    if (p != REGISTER) {
        o.result = word ? (M[operand] | (M[operand + 1] << 8)) : M[operand];
    } else {
        o.result = word ? R.r.w[6] : R.r.b[7];
    }
    // everything but the operand register, flags, IP and clock count
    if (p == REGISTER) {
        if (word) {
            before.r.w[6] = R.r.w[6];
        } else {
            before.r.b[7] = R.r.b[7];
        }
    }
    before.flag = R.flag;
    before.ip = R.ip;
    before.remainclock = R.remainclock;
    o.others = std::memcmp(&before, &R, sizeof(R)) == 0;
    CHECK(!badmodrm);
    return o;
}

// Clocks of the native handlers: byte count forms cost the same for any
// count, word count forms add the masked count.
int nativeclocks(const SftCase &c, bool memory)
{
    if (!sft_countform(c) || !sft_word(c)) {
        return memory ? 7 : 2;
    }
    return (memory ? 8 : 5) + (c.count & 31);
}

struct Ref {
    UINT result;
    UINT flags;
    int clocks;
    UINT ip;
};

std::vector<Ref> readref(void)
{
    std::vector<Ref> v;
    if (check_argc < 2) {
        return v;
    }
    FILE *f = std::fopen(check_argv[1], "r");
    if (!f) {
        return v;
    }
    Ref r{};
    while (std::fscanf(f, "%X %X %d %X", &r.result, &r.flags, &r.clocks, &r.ip) == 4) {
        v.push_back(r);
    }
    std::fclose(f);
    return v;
}

std::string describe(const SftCase &c, Place p)
{
    char s[128];
    std::snprintf(s, sizeof(s), "(opcode %02X reg %u place %d count %u value %04X flags %04X)", c.opcode,
                  c.op, static_cast<int>(p), c.count, c.value, c.flags);
    return s;
}

} // namespace

TEST(Shift, MatchesPortableCore)
{
    const std::vector<SftCase> cases = sft_cases();
    const std::vector<Ref> ref = readref();
    CHECK_EQ(ref.size(), cases.size());
    if (ref.size() != cases.size()) {
        return;
    }
    for (size_t i = 0; i < cases.size(); i++) {
        const SftCase &c = cases[i];
        const Ref &e = ref[i];
        const bool word = sft_word(c);
        const bool zero = sft_countform(c) && (c.count & 31) == 0;
        // the two cores time alike in the count-1 forms and the word count
        // forms below 32; the native byte count forms cost the same for any count
        if (!sft_countform(c) || (word && c.count < 32)) {
            CHECK_EQ_MSG(e.clocks, nativeclocks(c, c.memory), describe(c, REGISTER).c_str());
        }
        std::vector<Place> places = {REGISTER};
        if (c.memory) {
            places = {DIRECT, ROUTED};
            if (word) {
                places.push_back(ODDWORD);
            }
        }
        for (Place p : places) {
            const std::string what = describe(c, p);
            const Outcome o = run(c, p);
            CHECK_EQ_MSG(o.result, e.result, what.c_str());
            CHECK_EQ_MSG(o.flags, e.flags, what.c_str());
            CHECK_EQ_MSG(o.ip, e.ip, what.c_str());
            CHECK_EQ_MSG(o.clocks, nativeclocks(c, p != REGISTER), what.c_str());
            CHECK_EQ_MSG(o.others, true, what.c_str());
            // the bus sees the immediate, then (unless the count is 0) the
            // operand read and, with the new flags already set, its write
            std::vector<Access> want;
            if (sft_immediate(c)) {
                want.push_back({'r', R.cs_base + R.ip - 1, c.count, 0});
            }
            const bool routed = p == ROUTED || (p == ODDWORD && word);
            if (routed && !zero) {
                want.push_back({word ? 'R' : 'r', o.address, c.value, 0});
                want.push_back({word ? 'W' : 'w', o.address, e.result, static_cast<UINT16>(e.flags)});
            }
            CHECK_EQ_MSG(accesses.size(), want.size(), what.c_str());
            for (size_t k = 0; k < want.size() && k < accesses.size(); k++) {
                CHECK_EQ_MSG(accesses[k].kind, want[k].kind, what.c_str());
                CHECK_EQ_MSG(accesses[k].address, want[k].address, what.c_str());
                CHECK_EQ_MSG(accesses[k].value, want[k].value, what.c_str());
                if (want[k].kind == 'w' || want[k].kind == 'W') {
                    CHECK_EQ_MSG(accesses[k].flags, want[k].flags, what.c_str());
                }
            }
        }
    }
}

// Values worked out by hand from the instruction descriptions.
TEST(Shift, ListedCases)
{
    struct Row {
        SftCase c;
        Place p;
        UINT result;
        UINT16 flagmask;
        UINT16 flags;
        int clocks;
        size_t accesses;
    };
    const Row rows[] = {
        // SHL AL-like byte by 1 of 80h: 0 with CF, ZF, PF, OF, AF
        {{0xd0, 4, false, 1, 0x80, 0x0000}, REGISTER, 0x00, 0x08d5, 0x0855, 2, 0},
        // ROL byte by CL = 20h: nothing changes, nothing is written, 7 clocks
        {{0xd2, 0, true, 0x20, 0x5a, 0x08d5}, ROUTED, 0x5a, 0xffff, 0x08d5, 7, 0},
        // ROL byte by CL = 8: unchanged, CF = bit 0
        {{0xd2, 0, true, 8, 0x5b, 0x0000}, DIRECT, 0x5b, 0x0001, 0x0001, 7, 0},
        // RCR word by CL = 17: value, CF and OF as they were, 22 clocks
        {{0xd3, 3, false, 17, 0x8001, 0x0801}, REGISTER, 0x8001, 0x0801, 0x0801, 22, 0},
        // SHR word by 1 at an odd address goes through the word routines
        {{0xd1, 5, true, 1, 0x0003, 0x0000}, ODDWORD, 0x0001, 0x0001, 0x0001, 7, 2},
        // SAR byte 80h by 9: FFh, CF
        {{0xd2, 7, false, 9, 0x80, 0x0000}, REGISTER, 0xff, 0x0001, 0x0001, 2, 0},
        // reg field 6 is SHL
        {{0xd0, 6, false, 1, 0x41, 0x0000}, REGISTER, 0x82, 0x08d5, 0x0894, 2, 0},
        // SHL word by CL = 2 clears AF; by 1 sets it
        {{0xd3, 4, false, 2, 0x0001, 0x0010}, REGISTER, 0x0004, 0x0010, 0x0000, 7, 0},
        {{0xd1, 4, false, 1, 0x0001, 0x0000}, REGISTER, 0x0002, 0x0010, 0x0010, 2, 0},
    };
    for (const Row &r : rows) {
        const std::string what = describe(r.c, r.p);
        const Outcome o = run(r.c, r.p);
        CHECK_EQ_MSG(o.result, r.result, what.c_str());
        CHECK_EQ_MSG(o.flags & r.flagmask, r.flags, what.c_str());
        CHECK_EQ_MSG(o.clocks, r.clocks, what.c_str());
        CHECK_EQ_MSG(accesses.size(), r.accesses, what.c_str());
    }
}

// Code at or above A0000h is fetched through the memory routine.
TEST(Shift, ModrmAboveA0000IsRouted)
{
    const SftCase c = {0xd0, 4, false, 1, 0x01, 0x0000};
    const Outcome o = run(c, REGISTER, 0xa800);
    CHECK_EQ(o.result, 0x02);
    CHECK_EQ(accesses.size(), 1u);
    if (!accesses.empty()) {
        CHECK_EQ(accesses[0].kind, 'r');
        CHECK_EQ(accesses[0].address, 0xa8001u);
    }
}

CHECK_MAIN
