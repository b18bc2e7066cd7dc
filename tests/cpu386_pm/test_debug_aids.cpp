// The register texts, the flag mnemonics, the disassembler text and the
// segment dump of the debug aids.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cpu386/ia32/debug.h"
#include "cpu386/ia32/disasm.h"
#include "debugsub386.h"
#include "pm_fixture.h"
#include "x/fileaccess.h"

namespace {

// Gives each general register its own repeated digit, so that a swapped or misplaced field shows
// in the expected text. Flags, segment and control registers are left to the fixture and the
// calling test.
void set_registers() {
    CPU_EAX = 0x11111111;
    CPU_ECX = 0x22222222;
    CPU_EDX = 0x33333333;
    CPU_EBX = 0x44444444;
    CPU_ESP = 0x55555555;
    CPU_EBP = 0x66666666;
    CPU_ESI = 0x77777777;
    CPU_EDI = 0x88888888;
    CPU_EIP = 0x00012345;
    CPU_PREV_EIP = 0x00012340;
}

}  // namespace

// 0202h has IF as its one status or control flag. 0ed7h has OF, DF, IF, SF, ZF, AF, PF and CF set,
// which turns each mnemonic to its other form.
TEST(DebugFlags, Mnemonics) {
    EXPECT_STREQ(debugsub_flags(0x0202), "NV UP EI PL NZ NA PO NC");
    EXPECT_STREQ(debugsub_flags(0x0ed7), "OV DN EI NG ZR AC PE CY");
}

TEST_F(PmTest, RegisterTextOfThePanic) {
    set_registers();
    CPU_EFLAG = 0x00003602;  // IOPL 3, DF, IF
    // The overflow flag is kept apart from CPU_EFLAG and merged in for the text: 3602h with bit 11
    // added prints as 3e02h and OV.
    CPU_OV = 1;
    CPU_CR2 = 0xcafe0000;
    EXPECT_STREQ(cpu_reg2str(),
                 "eax=11111111 ecx=22222222 edx=33333333 ebx=44444444\n"
                 "esp=55555555 ebp=66666666 esi=77777777 edi=88888888\n"
                 "eip=00012345 prev_eip=00012340\n"
                 "cs=0008 ss=0010 ds=0010 es=0010 fs=0010 gs=0010\n"
                 "eflag=00003e02 [ ID=0 VIP=0 VIF=0 AC=0 VM=0 RF=0 NT=0 IOPL=3 OV DN EI TF=0 PL NZ NA PO NC ]\n"
                 "gdtr=00001000:00ff idtr=00002000:07ff\n"
                 "ldtr=0000(00000000:ffff) tr=0000(00000000:ffff)\n"
                 "cr0=60000011 cr1=00000000 cr2=cafe0000 cr3=00000000 cr4=00000000 mxcsr=00001f80");
}

TEST_F(PmTest, ShortRegisterText) {
    set_registers();
    // Bits 9, 7, 6, 4, 2 and 0 give EI, NG, ZR, AC, PE and CY; bit 10 is clear, hence UP.
    CPU_EFLAG = 0x00000ad7;
    CPU_OV = 0;
    EXPECT_STREQ(debugsub_regs(),
                 "EAX=11111111  EBX=44444444  ECX=22222222  EDX=33333333\n"
                 "ESP=55555555  EBP=66666666  ESI=77777777  EDI=88888888\n"
                 "DS=0010  ES=0010  SS=0010  CS=0008  EIP=00012345  \n"
                 "NV UP EI NG ZR AC PE CY\n");  // OF from the pending overflow, not bit 11
}

TEST_F(PmTest, ConsoleDumpEndsWithTheA20State) {
    testing::internal::CaptureStdout();
    put_cpuinfo();
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches at the start alone, so the dump has to begin with the whole
    // register text.
    EXPECT_EQ(out.rfind(cpu_reg2str(), 0), 0u);
    EXPECT_NE(out.find("\na20line=enable\n"), std::string::npos);
}

TEST_F(PmTest, DisassemblerMnemonics) {
    // real-mode style defaults: a 16-bit code segment
    CPU_INST_OP32_DEFAULT = CPU_INST_AS32_DEFAULT = 0;
    struct Case {
        std::initializer_list<UINT8> bytes;
        const char *text;
        UINT32 length;
    };
    const Case cases[] = {
        {{0xf3, 0xa4}, "repe movsb", 2},
        {{0x66, 0x90}, "nop", 2},
        {{0x0f, 0xa2}, "cpuid", 2},
        {{0x0f, 0x01, 0xd8}, "lidt", 3},
        {{0x66, 0x01, 0xc0}, "addl", 2},
        {{0xd1, 0xc0}, "rolw", 2},
        {{0xfe, 0xc0}, "incb", 2},
        {{0x0f, 0x00, 0xe8}, "verw", 3},
        {{0x0f, 0xc7, 0x08}, "cmpxchg8b", 3},
        {{0xf0, 0x0f, 0xab, 0x00}, "lock: btsw", 3},
        {{0x0f, 0x4e}, "cmovle", 2},
        {{0x0f, 0xfc}, "PADDB", 2},
    };
    for (const Case &c : cases) {
        code(c.bytes);
        UINT32 eip = kCode;
        disasm_context_t ctx;
        ASSERT_EQ(disasm(&eip, &ctx), 0) << c.text;
        EXPECT_STREQ(ctx.str, c.text);
        // disasm() moves eip past the prefixes and the opcode, and past the ModRM byte only where
        // that byte selects the mnemonic. 66 01 C0 therefore counts 2, but 0F 01 D8 counts 3.
        EXPECT_EQ(eip - kCode, c.length) << c.text;
    }
    // no mnemonic: FF /7, 0F 0F, eight prefixes
    for (std::initializer_list<UINT8> bad : {std::initializer_list<UINT8>{0xff, 0xf8},
                                            std::initializer_list<UINT8>{0x0f, 0x0f},
                                            std::initializer_list<UINT8>{0x26, 0x26, 0x26, 0x26, 0x26, 0x26, 0x26,
                                                                         0x26, 0x90}}) {
        code(bad);
        UINT32 eip = kCode;
        disasm_context_t ctx;
        EXPECT_NE(disasm(&eip, &ctx), 0);
        EXPECT_STREQ(cpu_disasm2str(kCode), "");
    }
}

TEST_F(PmTest, DisassemblerTextWrapsAfterEightBytes) {
    // Seven prefixes are still decoded, where eight are refused above. The nine bytes fill a row
    // of eight that carries the mnemonic, and the last byte goes to a second row with a blank
    // address.
    code({0x26, 0x2e, 0x36, 0x3e, 0x64, 0x65, 0x66, 0x0f, 0xa2});
    EXPECT_STREQ(cpu_disasm2str(kCode),
                 "0008:00010000: 26 2e 36 3e 64 65 66 0f cpuid\n"
                 "             : a2 ");
    // A short instruction is padded to the width of eight bytes, 24 columns, so that mnemonics
    // line up.
    code({0x90});
    EXPECT_STREQ(cpu_disasm2str(kCode), "0008:00010000: 90                      nop");
}

TEST_F(PmTest, DebugViewsReadAMissingPageAsFFh) {
    // 400000h -> 30000h present, 401000h not present
    put32(0x20000, 0x22000 | 7);
    // Address bits 22 and up select the directory entry, so 400000h uses entry 1. Its table at
    // 21000h gets a single page; the entry for 401000h stays zero from SetUp() and is thus not
    // present. The 7 sets present, writable and user.
    put32(0x20000 + 4, 0x21000 | 7);
    // Maps the first megabyte onto itself, so that the tables, the GDT and the code keep their
    // addresses once paging is on.
    for (UINT32 p = 0; p < 0x100; p++) put32(0x22000 + p * 4, (p << 12) | 7);
    put32(0x21000, 0x30000 | 7);
    memset(mem + 0x30000, 0x5a, 0x1000);
    set_cr3(0x20000);
    CPU_CR0 |= CPU_CR0_PG;
    change_pg(TRUE);
    EXPECT_EQ(convert_laddr_to_paddr(0x400123), 0x30123u);
    EXPECT_EQ(convert_laddr_to_paddr(0x401000), DEBUG_NO_PAGE);
    // The debug read answers with a filler byte instead of raising a page fault in the guest.
    EXPECT_EQ(debug_read_linear8(0x401000), 0xff);

    // a segment over both pages dumped to a file: the second page is FFh
    char dir[] = "/tmp/vq7dbgXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The last path component is dropped when the current directory is set, so the dumps land in
    // dir itself.
    file_setcd((std::string(dir) + "/x").c_str());
    descriptor_t sd{};
    sd.valid = 1;
    sd.u.seg.segbase = 0x400000;
    sd.u.seg.limit = 0x1fff;
    // Covers linear 400ff0h to 40100fh: 16 bytes from the present page, then 16 from the missing
    // one. That is why the bytes at 0fh and 10h of the file differ.
    debugwriteseg("seg.bin", &sd, 0xff0, 0x20);
    // Starts at the segment limit and would run past it, so no file may appear.
    debugwriteseg("none.bin", &sd, 0x1fff, 0x20);
    const std::string path = std::string(dir) + "/seg.bin";
    FILE *fp = fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    // Larger than the dump, so that surplus bytes in the file would show in the count read.
    UINT8 buf[64];
    const size_t n = fread(buf, 1, sizeof(buf), fp);
    fclose(fp);
    ASSERT_EQ(n, 0x20u);
    EXPECT_EQ(buf[0x0f], 0x5a);
    EXPECT_EQ(buf[0x10], 0xff);
    EXPECT_EQ(buf[0x1f], 0xff);
    const std::string none = std::string(dir) + "/none.bin";
    EXPECT_NE(access(none.c_str(), F_OK), 0);
    unlink(path.c_str());
    rmdir(dir);
}
