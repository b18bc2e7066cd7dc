// Moves, exchanges, stack, extensions, atomics and far-pointer loads.

#include "cpu_fixture.h"

// Runs short hand-encoded instruction sequences and compares registers, stack and data memory with
// the values they must leave. A test sets up registers and memory, places its bytes with code() or
// by hand at CS:EIP, runs to a HLT and then checks. Further cases in one test call SetUp() again,
// so their own register and memory setup has to follow that call. For invalid encodings the check
// is on the exception vector, where -1 means that none was taken.
TEST_F(CpuTest, PushAtSpZeroWrapsAndKeepsUpperEsp) {
    CPU_ESP = 0x12340000;
    CPU_AX = 0xbeef;
    code({0x50});
    run_to_hlt();
    EXPECT_EQ(CPU_ESP, 0x1234fffeu);
    EXPECT_EQ(stack16(0xfffe), 0xbeef);
}

// From SP 0 the eight words run down from fffeh to fff0h: AX, CX, DX, BX, SP, BP, SI, DI. The SP
// slot at fff6h holds the value from before the first push, not the fff8h reached by then.
TEST_F(CpuTest, PushaImageAndOrder) {
    CPU_ESP = 0;
    CPU_AX = 1;
    CPU_DI = 8;
    code({0x60});
    run_to_hlt();
    EXPECT_EQ(stack16(0xfffe), 1);
    EXPECT_EQ(stack16(0xfff6), 0);  // the SP image
    EXPECT_EQ(stack16(0xfff0), 8);
    EXPECT_EQ(CPU_SP, 0xfff0);
}

TEST_F(CpuTest, PopaSkipsTheSpSlot) {
    CPU_SP = 0x100;
    // One low byte per word, 10h to 17h from the lowest address up. DI takes 10h, BP 12h, BX 14h
    // and AX 17h; the 13h in the SP slot is discarded, and SP ends at 100h + 16.
    for (int i = 0; i < 8; i++) mem[lin(kStackSeg, 0x100 + i * 2)] = (UINT8)(0x10 + i);
    code({0x61});
    run_to_hlt();
    EXPECT_EQ(CPU_DI, 0x10);
    EXPECT_EQ(CPU_BP, 0x12);
    EXPECT_EQ(CPU_BX, 0x14);
    EXPECT_EQ(CPU_AX, 0x17);
    EXPECT_EQ(CPU_SP, 0x110);
}

// The value pushed is the one from before the decrement: 100h lands at feh, then the 32-bit push
// stores feh at fah.
TEST_F(CpuTest, PushAndPopOfTheStackPointer) {
    CPU_SP = 0x100;
    code({0x54, 0x66, 0x54});  // PUSH SP ; PUSH ESP
    run_to_hlt();
    EXPECT_EQ(stack16(0xfe), 0x100);
    EXPECT_EQ(stack16(0xfa), 0xfe);
    EXPECT_EQ(CPU_SP, 0xfa);

    SetUp();
    CPU_ESP = 0xabcd0100;
    mem[lin(kStackSeg, 0x100)] = 0x34;
    mem[lin(kStackSeg, 0x101)] = 0x12;
    // The popped word replaces the incremented SP, so 1234h stays rather than 102h, and the upper
    // half of ESP is untouched.
    code({0x5c});  // POP SP
    run_to_hlt();
    EXPECT_EQ(CPU_ESP, 0xabcd1234u);
}

// ESP goes from 100h to 104h before the destination is computed, so [esp+4] is 108h; with the old
// ESP it would be 104h.
TEST_F(CpuTest, PopMemoryAddressUsesIncrementedEsp) {
    CPU_ESP = 0x100;
    mem[lin(kStackSeg, 0x100)] = 0x78;
    mem[lin(kStackSeg, 0x101)] = 0x56;
    mem[lin(kStackSeg, 0x102)] = 0x34;
    mem[lin(kStackSeg, 0x103)] = 0x12;
    code({0x66, 0x67, 0x8f, 0x44, 0x24, 0x04});  // POP dword [esp+4]
    run_to_hlt();
    EXPECT_EQ(CPU_ESP, 0x104u);
    EXPECT_EQ(mem[lin(kStackSeg, 0x108)], 0x78);
    EXPECT_EQ(mem[lin(kStackSeg, 0x10b)], 0x12);
}

TEST_F(CpuTest, SegmentRegisterPushPopWidths) {
    CPU_SP = 0x100;
    // The aah fill shows that the 32-bit push writes its upper word as zero instead of leaving it
    // alone.
    memset(mem + lin(kStackSeg, 0xfc), 0xaa, 4);
    code({0x66, 0x06, 0x66, 0x07});  // PUSH ES ; POP ES (32-bit column)
    run_to_hlt();
    EXPECT_EQ(stack16(0xfc), kDataSeg);
    EXPECT_EQ(stack16(0xfe), 0);
    EXPECT_EQ(CPU_SP, 0x100);
    EXPECT_EQ(CPU_ES, kDataSeg);
}

// With a 66h prefix a register destination is zero-extended to 32 bits, while a memory destination
// still receives just 16 bits, so the ffffh above the word survives.
TEST_F(CpuTest, MovFromSegmentRegister) {
    CPU_EAX = 0xffffffff;
    CPU_BX = 0x10;
    set32(0x10, 0xffffffff);
    code({0x66, 0x8c, 0xd8, 0x66, 0x8c, 0x1f});  // MOV EAX,DS ; MOV [bx],DS
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, kDataSeg);
    EXPECT_EQ(data32(0x10), 0xffff0000u | kDataSeg);
}

// These opcodes define only /0, yet other reg values in the ModRM byte must run the same way and
// raise no #UD. The three writes go to [bx], [bx+2] and [bx+4].
TEST_F(CpuTest, UnexaminedRegFields) {
    CPU_BX = 0x20;
    CPU_SP = 0x100;
    mem[lin(kStackSeg, 0x100)] = 0x99;
    // C6 /3, C7 /5, 8F /2
    code({0xc6, 0x1f, 0x11, 0xc7, 0x6f, 0x02, 0x22, 0x33, 0x8f, 0x57, 0x04});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), -1);
    EXPECT_EQ(data8(0x20), 0x11);
    EXPECT_EQ(data16(0x22), 0x3322);
    EXPECT_EQ(data16(0x24), 0x0099);
}

TEST_F(CpuTest, SegmentFieldsThatNameNothingOrCs) {
    struct {
        std::vector<UINT8> code;
        int vector;
    } cases[] = {
        {{0x8e, 0xc8}, UD_EXCEPTION},  // MOV CS,AX
        {{0x8e, 0xf0}, UD_EXCEPTION},  // MOV seg6,AX
        {{0x8c, 0xf8}, UD_EXCEPTION},  // MOV AX,seg7
    };
    for (auto &c : cases) {
        SetUp();
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        EXPECT_EQ(step(), 20);  // only the delivery of the #UD is charged
        run_to_hlt();
        EXPECT_EQ(vector_taken(), c.vector);
    }
    SetUp();
    // With this setting MOV CS loads the register and execution goes on at the next offset in the
    // new segment. The two-byte instruction sits at 100h, so the HLT has to wait at 0500:0102.
    i386cpuid.allow_movCS = 1;
    CPU_AX = 0x0500;
    mem[lin(0x0500, 0x102)] = 0xf4;
    code({0x8e, 0xc8});
    run_to_hlt();
    // Cleared before the checks so that later tests do not inherit the setting.
    i386cpuid.allow_movCS = 0;
    EXPECT_EQ(CPU_CS, 0x0500);
    EXPECT_EQ(vector_taken(), -1);
}

TEST_F(CpuTest, DirectOffsetWidthFollowsAddressSize) {
    set16(0x1234, 0xcafe);
    code({0xa1, 0x34, 0x12});
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0xcafe);

    SetUp();
    set16(0x1234, 0xcafe);
    // The 67h prefix widens the offset to four bytes, which makes the instruction six bytes long
    // and puts the HLT at 106h.
    code({0x67, 0xa1, 0x34, 0x12, 0x00, 0x00});
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0xcafe);
    EXPECT_EQ(CPU_EIP, 0x106u);
}

TEST_F(CpuTest, XchgWithMemory) {
    CPU_BX = 0x10;
    CPU_AX = 0x1111;
    set16(0x10, 0x2222);
    code({0x87, 0x07});
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x2222);
    EXPECT_EQ(data16(0x10), 0x1111);
}

TEST_F(CpuTest, ConditionalMovesAndExtensions) {
    CPU_EAX = 0x11111111;
    CPU_EBX = 0x22222222;
    CPU_FLAGL = 0;
    code({0x66, 0x0f, 0x44, 0xc3});  // CMOVZ EAX,EBX with ZF clear
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 0x11111111u);

    // The upper half of EAX is preloaded where a 16-bit result must leave it alone: MOVSX AX,BL
    // turns 80h into ff80h and keeps 1234h above it.
    struct {
        std::vector<UINT8> code;
        UINT32 eax, ebx, expect;
    } cases[] = {
        {{0x66, 0x0f, 0xb7, 0xc0}, 0xffff8001, 0, 0x00008001},  // MOVZX EAX,AX
        {{0x0f, 0xbe, 0xc3}, 0x12340000, 0x80, 0x1234ff80},      // MOVSX AX,BL
        {{0x0f, 0xbf, 0xc3}, 0x12340000, 0x8765, 0x12348765},    // 0F BF 16-bit copies
        {{0x98}, 0x00000080, 0, 0x0000ff80},                     // CBW
        {{0x66, 0x98}, 0x00008000, 0, 0xffff8000},               // CWDE
        {{0x66, 0x0f, 0xc8}, 0x12345678, 0, 0x78563412},         // BSWAP with 66h
        {{0x0f, 0xc8}, 0x12345678, 0, 0x78563412},               // and without
    };
    for (auto &c : cases) {
        SetUp();
        CPU_EAX = c.eax;
        CPU_EBX = c.ebx;
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        mem[a] = 0xf4;
        run_to_hlt();
        EXPECT_EQ(CPU_EAX, c.expect);
    }

    SetUp();
    CPU_AX = 0x8000;
    CPU_EAX = 0x7fffffff;
    CPU_EDX = 0x55;
    // CDQ takes the sign from bit 31 of EAX. 7fffffffh is positive although its low word ffffh has
    // bit 15 set, so EDX goes from 55h to 0.
    code({0x66, 0x99});
    run_to_hlt();
    EXPECT_EQ(CPU_EDX, 0u);
    SetUp();
    CPU_AX = 0x8000;
    // CWD looks at bit 15 of AX instead, and 8000h fills DX with ones.
    code({0x99});
    run_to_hlt();
    EXPECT_EQ(CPU_DX, 0xffff);
}

// On a mismatch (AL 5, memory 7) the memory value is loaded into AL and ZF is cleared. On a match
// CL is stored and ZF is set.
TEST_F(CpuTest, CmpxchgWritesOnlyOnMatch) {
    CPU_BX = 0x10;
    CPU_AL = 5;
    CPU_CL = 9;
    data8(0x10) = 7;
    code({0x0f, 0xb0, 0x0f});  // CMPXCHG [bx],CL
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 7);
    EXPECT_EQ(data8(0x10), 7);
    EXPECT_FALSE(flags() & Z_FLAG);

    SetUp();
    CPU_BX = 0x10;
    CPU_AL = 7;
    CPU_CL = 9;
    data8(0x10) = 7;
    code({0x0f, 0xa6, 0x0f});  // the second encoding
    run_to_hlt();
    EXPECT_EQ(data8(0x10), 9);
    EXPECT_TRUE(flags() & Z_FLAG);
}

// The low dword is at fffeh and the high one at 10002h, past 64 KB. Wrapping the offset to 16 bits
// would fetch the high half from 0002h. EDX:EAX does not match, so both halves are loaded into it
// and become visible.
TEST_F(CpuTest, Cmpxchg8bOffsetDoesNotWrap) {
    CPU_BX = 0xfffe;
    set32(0xfffe, 0x11111111);
    set32(0x10002, 0x22222222);
    code({0x0f, 0xc7, 0x0f});
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 0x11111111u);
    EXPECT_EQ(CPU_EDX, 0x22222222u);
    EXPECT_FALSE(flags() & Z_FLAG);

    SetUp();
    code({0x0f, 0xc7, 0xc8});  // register form
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}

TEST_F(CpuTest, PortsWithoutDevicesReadOnes) {
    code({0xe4, 0xff, 0x66, 0xed});
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 0xff);
    EXPECT_EQ(CPU_EAX, 0xffffffffu);
}

// The offset comes first in memory and the selector after it, at +2 for a 16-bit offset. In real
// mode the segment base follows from the selector: 4000h * 16 = 40000h.
TEST_F(CpuTest, FarPointerLoads) {
    set16(0x10, 0x1234);
    set16(0x12, 0x4000);
    CPU_BX = 0x10;
    code({0xc4, 0x07});  // LES AX,[bx]
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 0x1234);
    EXPECT_EQ(CPU_ES, 0x4000);
    EXPECT_EQ(CPU_STAT_SREGBASE(CPU_ES_INDEX), 0x40000u);

    // 32-bit offset: the selector follows at +4
    SetUp();
    set32(0x10, 0x89abcdef);
    set16(0x14, 0x4100);
    CPU_BX = 0x10;
    code({0x66, 0x0f, 0xb4, 0x07});  // LFS EAX,[bx]
    run_to_hlt();
    EXPECT_EQ(CPU_EAX, 0x89abcdefu);
    EXPECT_EQ(CPU_FS, 0x4100);

    SetUp();
    // A register operand cannot hold a far pointer, so mod 3 gives #UD.
    code({0xc4, 0xc0});
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}
