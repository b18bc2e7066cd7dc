// Unassembler: mnemonic, operand text and length for a table of instructions,
// and the refusal of instructions cut short by the buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generic/unasm.h"

namespace {

// One row of the table: the input (bytes, default size and address) and the text and length
// expected from it. GivesTextAndLength runs once for each row, and PrintTo names the row when it
// fails.
struct Case {
    // May hold more bytes than the instruction uses. 66 B8 34 12 00 00 is six bytes long, but in
    // 32-bit code the prefix selects a 16-bit immediate and only four are consumed.
    std::vector<UINT8> bytes;
    // Nonzero for code whose operands and addresses are 32-bit by default. The prefixes 66h and
    // 67h switch to the other size, so the same bytes can give different text and length in the
    // two modes.
    BOOL d;
    // Address of the first byte, prefixes included. Relative targets are counted from the end of
    // the instruction: 75 10 at 1000h is two bytes long and goes to 1000h + 2 + 10h = 1012h.
    UINT32 addr;
    const char *mnemonic;
    const char *operand;
    // Bytes consumed, including prefixes, displacement and immediate.
    UINT length;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as Case. Without it a failing row would be shown as a dump of raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.mnemonic << " [" << c.operand << "] d=" << int(c.d);
}

// Holds no state of its own; it only ties the parameter type to the test below.
class Unasm : public ::testing::TestWithParam<Case> {};

TEST_P(Unasm, GivesTextAndLength)
{
    const Case &c = GetParam();
    // Left uninitialised, so its text has meaning only after unasm has accepted the instruction.
    _UNASM r;
    const UINT len = unasm(&r, c.bytes.data(), static_cast<UINT>(c.bytes.size()), c.d, c.addr);
    // A fatal check, because comparing the text of a refused instruction would read a record that
    // may not have been filled.
    ASSERT_EQ(len, c.length);
    EXPECT_STREQ(r.mnemonic, c.mnemonic);
    EXPECT_STREQ(r.operand, c.operand);
    // the length alone, without a result record
    EXPECT_EQ(unasm(nullptr, c.bytes.data(), static_cast<UINT>(c.bytes.size()), c.d, c.addr), c.length);
}

// Numbers are hexadecimal without a prefix, and their width shows the operand size: 1234 or
// 00001234. Byte displacements and sign-extended immediates appear signed, so 8B 47 FE gives
// [bx-02]. A repeat prefix takes the mnemonic's place and moves the string instruction into the
// operand. In 16-bit code targets wrap at 64K: E9 00 00 at FFFEh gives FFFEh + 3 = 0001. An
// undefined encoding is named "unknown" but still has a length, which sets it apart from an
// instruction that is cut short.
INSTANTIATE_TEST_SUITE_P(
    Table, Unasm,
    ::testing::Values(
        Case{{0x90}, 0, 0, "nop", "", 1},
        Case{{0x66, 0xb8, 0x34, 0x12, 0x00, 0x00}, 1, 0, "mov", "ax, 1234", 4},
        Case{{0x66, 0xb8, 0x34, 0x12, 0x00, 0x00}, 0, 0, "mov", "eax, 00001234", 6},
        Case{{0x26, 0x8b, 0x47, 0xfe}, 0, 0, "mov", "ax, es:[bx-02]", 4},
        Case{{0x8b, 0x40, 0x80}, 0, 0, "mov", "ax, [bx+si-80]", 3},
        Case{{0x8b, 0x06, 0x34, 0x12}, 0, 0, "mov", "ax, [1234]", 4},
        Case{{0x8b, 0x87, 0x34, 0x12}, 0, 0, "mov", "ax, [bx+1234]", 4},
        // 32-bit addressing with and without a SIB byte
        Case{{0x8b, 0x04, 0x24}, 1, 0, "mov", "eax, [esp]", 3},
        Case{{0x8b, 0x44, 0x8b, 0x10}, 1, 0, "mov", "eax, [ecx*4+ebx+10]", 4},
        Case{{0x8b, 0x04, 0x25, 0x78, 0x56, 0x34, 0x12}, 1, 0, "mov", "eax, [12345678]", 7},
        Case{{0x8b, 0x04, 0x8d, 0x00, 0x10, 0x00, 0x00}, 1, 0, "mov", "eax, [ecx*4+00001000]", 7},
        Case{{0x8b, 0x05, 0x78, 0x56, 0x34, 0x12}, 1, 0, "mov", "eax, [12345678]", 6},
        Case{{0x8b, 0x80, 0x00, 0x01, 0x00, 0x00}, 1, 0, "mov", "eax, [eax+00000100]", 6},
        Case{{0x67, 0x8b, 0x07}, 1, 0, "mov", "eax, [bx]", 3},
        Case{{0x26, 0xc7, 0x84, 0xc0, 0x78, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}, 1, 0, "mov",
             "es:[eax*8+eax+12345678], 12345678", 12},
        // immediates and groups
        Case{{0x83, 0xc0, 0xff}, 0, 0, "add", "ax, -01", 3},
        Case{{0x81, 0xc3, 0x34, 0x12}, 0, 0, "add", "bx, 1234", 4},
        Case{{0xc6, 0x06, 0x34, 0x12, 0x56}, 0, 0, "mov", "[1234], 56", 5},
        Case{{0xfe, 0x07}, 0, 0, "inc", "byte ptr [bx]", 2},
        Case{{0x8f, 0x00}, 0, 0, "pop", "word ptr [bx+si]", 2},
        Case{{0xf7, 0xd8}, 1, 0, "neg", "eax", 2},
        Case{{0xf6, 0x08}, 0, 0, "unknown", "", 2},
        Case{{0x6a, 0xfe}, 0, 0, "push", "-02", 2},
        Case{{0xd1, 0xe0}, 0, 0, "shl", "ax, 1", 2},
        Case{{0xd3, 0xf8}, 0, 0, "sar", "ax, cl", 2},
        Case{{0xc1, 0xe8, 0x04}, 0, 0, "shr", "ax, 04", 3},
        Case{{0x0f, 0xba, 0xe0, 0x05}, 1, 0, "bt", "eax, 05", 4},
        Case{{0x0f, 0x01, 0xf0}, 0, 0, "lmsw", "ax", 3},
        Case{{0xc2, 0x08, 0x00}, 0, 0, "ret", "0008", 3},
        Case{{0xc8, 0x10, 0x00, 0x01}, 0, 0, "enter", "0010, 01", 4},
        Case{{0xcd, 0x21}, 0, 0, "int", "21", 2},
        Case{{0xcc}, 0, 0, "int", "3", 1},
        Case{{0xf1}, 0, 0, "int", "1", 1},
        Case{{0xe4, 0x60}, 0, 0, "in", "al, 60", 2},
        Case{{0xee}, 0, 0, "out", "dx, al", 1},
        Case{{0xed}, 1, 0, "in", "eax, dx", 1},
        Case{{0xd4, 0x0a}, 0, 0, "aam", "", 2},
        Case{{0xd4, 0x10}, 0, 0, "aam", "10", 2},
        // segment registers, from the ModR/M byte and from the opcode
        Case{{0x8c, 0xd8}, 0, 0, "mov", "ax, ds", 2},
        Case{{0x8e, 0xd0}, 0, 0, "mov", "ss, ax", 2},
        Case{{0x1e}, 0, 0, "push", "ds", 1},
        Case{{0x0f, 0xa0}, 0, 0, "push", "fs", 2},
        Case{{0x0f, 0xa9}, 0, 0, "pop", "gs", 2},
        Case{{0xa1, 0x34, 0x12}, 0, 0, "mov", "ax, [1234]", 3},
        Case{{0x2e, 0xa1, 0x34, 0x12}, 0, 0, "mov", "ax, cs:[1234]", 4},
        Case{{0xa3, 0x78, 0x56, 0x34, 0x12}, 1, 0, "mov", "[12345678], eax", 5},
        Case{{0xd7}, 0, 0, "xlat", "", 1},
        Case{{0x26, 0xd7}, 0, 0, "xlat", "es:", 2},
        // a segment override shows only where memory is addressed
        Case{{0x26, 0x40}, 0, 0, "inc", "ax", 2},
        // 16- and 32-bit forms
        Case{{0x98}, 1, 0, "cwde", "", 1},
        Case{{0x98}, 0, 0, "cbw", "", 1},
        Case{{0x99}, 1, 0, "cdq", "", 1},
        Case{{0x60}, 0, 0, "pusha", "", 1},
        Case{{0x60}, 1, 0, "pushad", "", 1},
        Case{{0x66, 0x9d}, 0, 0, "popfd", "", 2},
        Case{{0xcf}, 1, 0, "iretd", "", 1},
        // string instructions and their prefixes
        Case{{0xf3, 0xa5}, 1, 0, "repe", "movsd", 2},
        Case{{0xf2, 0xae}, 0, 0, "repne", "scasb", 2},
        Case{{0xa5}, 0, 0, "movsw", "", 1},
        Case{{0xf3, 0x26, 0xa4}, 0, 0, "repe", "movsb es:", 3},
        Case{{0xf0, 0x01, 0x07}, 0, 0, "add", "[bx], ax", 3},
        // relative and far targets
        Case{{0xeb, 0xfe}, 0, 0x100, "jmp", "0100", 2},
        Case{{0x75, 0x10}, 1, 0x1000, "jnz", "00001012", 2},
        Case{{0xe8, 0x00, 0x01}, 0, 0x1000, "call", "1103", 3},
        Case{{0xe8, 0xfb, 0xff, 0xff, 0xff}, 1, 0x100, "call", "00000100", 5},
        Case{{0xe9, 0x00, 0x00}, 0, 0xfffe, "jmp", "0001", 3},
        Case{{0xe3, 0x10}, 0, 0, "jcxz", "0012", 2},
        Case{{0xe3, 0x10}, 1, 0, "jecxz", "00000012", 2},
        Case{{0x0f, 0x84, 0x00, 0x01, 0x00, 0x00}, 1, 0, "jz", "00000106", 6},
        Case{{0xea, 0x78, 0x56, 0x34, 0x12}, 0, 0, "jmp", "1234:5678", 5},
        Case{{0x9a, 0x78, 0x56, 0x34, 0x12, 0x00, 0x10}, 1, 0, "call", "1000:12345678", 7},
        Case{{0xff, 0x1e, 0x34, 0x12}, 0, 0, "call", "far [1234]", 4},
        Case{{0xff, 0xe0}, 0, 0, "jmp", "ax", 2},
        // two-byte opcodes
        Case{{0x0f, 0x20, 0xc0}, 1, 0, "mov", "eax, cr0", 3},
        Case{{0x0f, 0x22, 0xd8}, 1, 0, "mov", "cr3, eax", 3},
        Case{{0x0f, 0x21, 0xf9}, 1, 0, "mov", "ecx, dr7", 3},
        Case{{0x0f, 0x26, 0xf0}, 1, 0, "mov", "tr6, eax", 3},
        Case{{0x0f, 0xbc, 0xc3}, 1, 0, "bsf", "eax, ebx", 3},
        Case{{0x0f, 0xb6, 0xc0}, 1, 0, "movzx", "eax, al", 3},
        Case{{0x0f, 0xb7, 0x07}, 1, 0, "movzx", "eax, word ptr [edi]", 3},
        Case{{0x0f, 0xbe, 0x07}, 0, 0, "movsx", "ax, byte ptr [bx]", 3},
        Case{{0x0f, 0xa5, 0xd8}, 1, 0, "shld", "eax, ebx, cl", 3},
        Case{{0x0f, 0x40, 0xc1}, 1, 0, "cmovo", "eax, ecx", 3},
        Case{{0x0f, 0x94, 0xc0}, 1, 0, "setz", "al", 3},
        Case{{0x0f, 0xc8}, 1, 0, "bswap", "eax", 2},
        Case{{0x0f, 0xa2}, 1, 0, "cpuid", "", 2},
        Case{{0x0f, 0x0b}, 1, 0, "unknown", "", 2},
        // x87
        Case{{0xd8, 0xc1}, 0, 0, "fadd", "st, st(1)", 2},
        Case{{0xd9, 0xc9}, 0, 0, "fxch", "st(1)", 2},
        Case{{0xd9, 0xe8}, 0, 0, "fld1", "", 2},
        Case{{0xd9, 0xd1}, 0, 0, "unknown", "", 2},
        Case{{0xdc, 0xe1}, 0, 0, "fsub", "st(1), st", 2},
        Case{{0xdc, 0xe9}, 0, 0, "fsubr", "st(1), st", 2},
        Case{{0xdd, 0xe1}, 0, 0, "fucom", "", 2},
        Case{{0xdd, 0xe2}, 0, 0, "fucom", "st(2)", 2},
        Case{{0xda, 0xc1}, 0, 0, "fcmovb", "st(1), st", 2},
        Case{{0xdb, 0xf3}, 0, 0, "fcomi", "st(3), st", 2},
        Case{{0xdf, 0xf1}, 0, 0, "fcomip", "st(1)", 2},
        Case{{0xde, 0xd9}, 0, 0, "fcompp", "", 2},
        Case{{0xdf, 0xe0}, 0, 0, "fnstsw", "ax", 2},
        Case{{0xdf, 0xe0}, 1, 0, "fnstsw", "eax", 2},
        Case{{0xd9, 0x06, 0x34, 0x12}, 0, 0, "fld", "dword ptr [1234]", 4},
        Case{{0xdd, 0x1c}, 0, 0, "fstp", "qword ptr [si]", 2},
        Case{{0xdb, 0x2f}, 0, 0, "fld", "tword ptr [bx]", 2},
        Case{{0xdf, 0x07}, 0, 0, "fild", "word ptr [bx]", 2},
        Case{{0xd9, 0x3f}, 0, 0, "fnstcw", "[bx]", 2}));

// A length of zero is the only sign of refusal, so a caller stepping through code must test for it
// before it advances.
TEST(UnasmCut, InstructionsBeyondTheBufferGiveZero)
{
    // Each entry ends where one more byte is required: no opcode at all, a prefix or 0Fh with
    // nothing behind it, a missing ModR/M byte, a missing displacement or an incomplete immediate.
    // In 8B 44 24 the ModR/M byte calls for a SIB byte, which is there, and for an 8-bit
    // displacement, which isn't.
    const std::vector<std::vector<UINT8>> cut = {
        {},
        {0x0f},
        {0x66},
        {0x26, 0x66},
        {0xb8, 0x34},
        {0x8b},
        {0x8b, 0x44, 0x24},
        {0x80, 0xc0},
        {0xd8},
        {0xea, 0x78, 0x56, 0x34},
    };
    for (const auto &b : cut) {
        _UNASM r;
        // Decoded as 32-bit code, so B8h wants four immediate bytes and EAh wants six bytes of
        // offset and segment.
        EXPECT_EQ(unasm(&r, b.data(), static_cast<UINT>(b.size()), 1, 0), 0u) << b.size() << " bytes";
    }
    // the bytes beyond leng are not read even when the buffer holds them
    const UINT8 whole[] = {0xb8, 0x34, 0x12};
    // In 16-bit code B8h takes a two-byte immediate, three bytes in all. With a stated size of 2
    // it is refused although the array holds the third byte.
    EXPECT_EQ(unasm(nullptr, whole, 2, 0, 0), 0u);
    // The same array with its full size is accepted, so the refusal above came from the stated
    // size alone.
    EXPECT_EQ(unasm(nullptr, whole, 3, 0, 0), 3u);
    // A null buffer is refused even when the stated size is not zero.
    EXPECT_EQ(unasm(nullptr, nullptr, 4, 0, 0), 0u);
}

}  // namespace

namespace {

// Instructions assembled by NASM: every one decodes to its assembled length
// and to a known mnemonic.
void check_lengths(const char *file, BOOL d)
{
    // VQ7_GUEST_DIR has to be a string macro supplied by the build; the binaries are looked up in
    // its toolinfo directory.
    const std::string path = std::string(VQ7_GUEST_DIR) + "/toolinfo/" + file;
    FILE *fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr) << path;
    // The file addresses its contents with 16-bit offsets, so 64K covers everything they can
    // reach.
    std::vector<UINT8> bin(65536);
    // Shrinks the vector to the bytes really read. From here on bin.size() is the true end of the
    // data, both for the checked access in word and for the size handed to unasm.
    bin.resize(std::fread(bin.data(), 1, bin.size(), fp));
    std::fclose(fp);
    // The two header words must be present before they are read. The ASSERT macros return from the
    // enclosing function, which is why this helper returns void.
    ASSERT_GE(bin.size(), 4u);
    // Reads a little-endian 16-bit word. The access through at() throws when a damaged list points
    // beyond the file, so the test fails instead of reading foreign memory.
    auto word = [&bin](size_t at) { return static_cast<UINT>(bin.at(at) | (bin.at(at + 1) << 8)); };
    // The file begins with the number of instructions, followed by the offset of a list of
    // instruction offsets.
    const UINT count = word(0);
    const UINT list = word(2);
    // An empty list would let the loop pass without checking anything.
    ASSERT_GT(count, 0u);
    for (UINT i = 0; i < count; i++) {
        const UINT at = word(list + 2 * i);
        // The start of the following instruction gives the length of this one: offsets 10h and 13h
        // mean three bytes. The list therefore needs count + 1 entries, the last being the end of
        // the code.
        const UINT next = word(list + 2 * i + 2);
        _UNASM r;
        // The decoder gets everything up to the end of the file, so it is not told where the
        // instruction ends and a wrong length can show. The offset also serves as the address,
        // which matters only for operand text, and that is not compared here.
        const UINT len = unasm(&r, bin.data() + at, static_cast<UINT>(bin.size()) - at, d, at);
        EXPECT_EQ(len, next - at) << file << " instruction " << i << " at " << at << ": " << r.mnemonic;
        // A refused instruction has no mnemonic worth judging; its zero length is caught by the
        // comparison above.
        if (len != 0) {
            EXPECT_STRNE(r.mnemonic, "unknown") << file << " instruction " << i;
        }
    }
}

TEST(UnasmLengths, Code16)
{
    // FALSE selects 16-bit defaults, which have to match the mode the file was assembled for.
    check_lengths("lengths16.bin", FALSE);
}

TEST(UnasmLengths, Code32)
{
    // TRUE selects 32-bit defaults. Decoding this file as 16-bit code would misjudge immediates
    // and displacements.
    check_lengths("lengths32.bin", TRUE);
}

}  // namespace
