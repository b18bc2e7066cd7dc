// String instructions, bit tests and scans, SETcc.

#include "cpu_fixture.h"

TEST_F(CpuTest, StringIndexStepsAndWraps) {
    CPU_ESI = 0x12340000;
    CPU_EDI = 0x56780010;
    CPU_EFLAG |= D_FLAG;
    code({0xa4});
    run_to_hlt();
    EXPECT_EQ(CPU_ESI, 0x1234ffffu);
    EXPECT_EQ(CPU_EDI, 0x5678000fu);
}

TEST_F(CpuTest, StringSegments) {
    // CS: moves the source of MOVS and LODS, never the ES destination
    mem[lin(kCodeSeg, 0x40)] = 0x5a;
    CPU_SI = 0x40;
    CPU_DI = 0x50;
    code({0x2e, 0xa4});
    run_to_hlt();
    EXPECT_EQ(data8(0x50), 0x5a);

    SetUp();
    mem[lin(kStackSeg, 0x40)] = 0x6b;
    CPU_SI = 0x40;
    code({0x36, 0xac});  // SS: LODSB
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 0x6b);

    SetUp();
    CPU_DI = 0x60;
    CPU_AL = 0x7c;
    code({0x2e, 0xaa});  // a prefix does not move STOS
    run_to_hlt();
    EXPECT_EQ(data8(0x60), 0x7c);
    EXPECT_EQ(mem[lin(kCodeSeg, 0x60)], 0);
}

TEST_F(CpuTest, RepeatedCompareAndScanStops) {
    const char a[] = "aXcde", b[] = "abcde";
    memcpy(&data8(0x10), a, 5);
    memcpy(&data8(0x20), b, 5);
    CPU_SI = 0x10;
    CPU_DI = 0x20;
    CPU_CX = 5;
    code({0xf3, 0xa6});
    run_to_hlt();
    EXPECT_EQ(CPU_CX, 3);
    EXPECT_FALSE(flags() & Z_FLAG);
    EXPECT_EQ(CPU_SI, 0x12);
    EXPECT_EQ(CPU_DI, 0x22);

    SetUp();
    memcpy(&data8(0x20), b, 3);
    CPU_DI = 0x20;
    CPU_CX = 3;
    CPU_AL = 'z';
    code({0xf2, 0xae});
    run_to_hlt();
    EXPECT_EQ(CPU_CX, 0);
    EXPECT_FALSE(flags() & Z_FLAG);
}

TEST_F(CpuTest, RepCountOneAndRepLods) {
    CPU_ECX = 1;
    CPU_EAX = 0xdeadbeef;
    code({0x66, 0xf3, 0xab});
    run_to_hlt();
    EXPECT_EQ(CPU_ECX, 0u);
    EXPECT_EQ(data32(0), 0xdeadbeefu);

    SetUp();
    for (int i = 0; i < 4; i++) data8(i) = (UINT8)(0x10 + i);
    CPU_CX = 4;
    code({0xf3, 0xac});
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 0x13);
    EXPECT_EQ(CPU_SI, 4);
}

TEST_F(CpuTest, PortStrings) {
    CPU_CX = 3;
    CPU_DX = 0x1234;  // no device: reads FFh
    code({0xf3, 0x6c});
    run_to_hlt();
    EXPECT_EQ(data8(0), 0xff);
    EXPECT_EQ(data8(2), 0xff);
    EXPECT_EQ(CPU_DI, 3);

    SetUp();
    CPU_CX = 2;
    code({0xf3, 0x6f});  // REP OUTSW
    run_to_hlt();
    EXPECT_EQ(CPU_SI, 4);
}

TEST_F(CpuTest, BitTestsWithRegisterOffsetReachOutside) {
    CPU_BX = 0x10;
    set16(0x0e, 0x8000);
    CPU_AX = 0xffff;  // -1: bit 15 of the word below
    code({0x0f, 0xa3, 0x07});
    run_to_hlt();
    EXPECT_TRUE(flags() & C_FLAG);

    SetUp();
    CPU_BX = 0x10;
    set16(0x12, 0x0001);
    CPU_AX = 0x0010;  // bit 0 of the word above
    code({0x0f, 0xa3, 0x07});
    run_to_hlt();
    EXPECT_TRUE(flags() & C_FLAG);

    SetUp();
    CPU_EBX = 0x10;
    CPU_ECX = 40;
    code({0x66, 0x67, 0x0f, 0xab, 0x0b});  // BTS dword [ebx],ecx
    run_to_hlt();
    EXPECT_EQ(data32(0x14), 0x100u);
    EXPECT_FALSE(flags() & C_FLAG);

    // no 64 KB wrap: the word at offset 10000h
    SetUp();
    CPU_BX = 0xfffe;
    CPU_AX = 16;
    mem[lin(kDataSeg, 0x10000)] = 1;
    code({0x0f, 0xa3, 0x07});
    run_to_hlt();
    EXPECT_TRUE(flags() & C_FLAG);
}

TEST_F(CpuTest, BitTestsWithImmediate) {
    CPU_AX = 0x0002;
    code({0x0f, 0xba, 0xe0, 0x11});  // BT AX,17 tests bit 1
    run_to_hlt();
    EXPECT_TRUE(flags() & C_FLAG);

    SetUp();
    CPU_BX = 0x10;
    set32(0x10, 0x100);
    code({0x66, 0x0f, 0xba, 0x27, 40});  // BT dword [bx],40: bit 8 at the address itself
    run_to_hlt();
    EXPECT_TRUE(flags() & C_FLAG);

    SetUp();
    CPU_FLAGL = S_FLAG | Z_FLAG | P_FLAG;
    CPU_AX = 0;
    code({0x0f, 0xba, 0xe8, 0x03});  // BTS AX,3 changes only CF
    run_to_hlt();
    EXPECT_EQ(CPU_AX, 8);
    EXPECT_EQ(CPU_FLAGL, S_FLAG | Z_FLAG | P_FLAG);

    SetUp();
    code({0x0f, 0xba, 0xd8, 0x01});  // /3 is undefined
    run_to_hlt();
    EXPECT_EQ(vector_taken(), UD_EXCEPTION);
}

TEST_F(CpuTest, BitScans) {
    struct {
        std::vector<UINT8> code;
        UINT32 src;
        bool zero;
        UINT32 result;
    } cases[] = {
        {{0x0f, 0xbc, 0xc3}, 0, true, 0x5555},                 // BSF AX,BX of 0
        {{0x66, 0x0f, 0xbd, 0xc3}, 0, true, 0x5555},           // BSR EAX,EBX of 0
        {{0x66, 0x0f, 0xbd, 0xc3}, 0x80000000, false, 31},     // BSR
        {{0x0f, 0xbc, 0xc3}, 0x8000, false, 0x000f},           // BSF 16-bit
    };
    for (auto &c : cases) {
        SetUp();
        CPU_EAX = 0x5555;
        CPU_EBX = c.src;
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : c.code) mem[a++] = b;
        mem[a] = 0xf4;
        run_to_hlt();
        EXPECT_EQ((flags() & Z_FLAG) != 0, c.zero);
        EXPECT_EQ(CPU_EAX, c.result);
    }
}

TEST_F(CpuTest, SetccIgnoresRegField) {
    CPU_FLAGL = Z_FLAG;
    code({0x0f, 0x94, 0xf8});  // SETZ with reg field 7, r/m AL
    run_to_hlt();
    EXPECT_EQ(CPU_AL, 1);
}

TEST_F(CpuTest, TestThroughGroup3SlotOne) {
    CPU_AL = 0x80;
    code({0xf6, 0xc8, 0x80});  // F6 /1
    run_to_hlt();
    EXPECT_TRUE(flags() & S_FLAG);
    EXPECT_EQ(CPU_OV, 0u);
}
