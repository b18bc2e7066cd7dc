// What the guest suites cannot see: the triple-fault stop, the task-switch
// debug event, and the page-split rule of 80-bit accesses.

#include "cpu386/ia32/linear_mem.h"
#include "cpu386/ia32/paging.h"
#include "pm_fixture.h"

TEST_F(PmTest, FaultWhileDeliveringADoubleFaultStopsTheMachine) {
    // #GP whose gate names a not-present segment: #NP, so a double fault,
    // whose own gate is missing
    put_desc(kGdt + 0x28, 0x00cf1a00, 0x0000ffff);
    put_desc(kIdt + 13 * 8, 0x00008e00, 0x00280000);
    const size_t before = headless.msgboxes.size();
    code({0x31, 0xc0, 0x8e, 0xd8, 0xa0, 0x00, 0x00, 0x00, 0x00});  // xor eax,eax; mov ds,ax; mov al,[0]
    run();
    ASSERT_GT(headless.msgboxes.size(), before);
    EXPECT_EQ(headless.msgboxes.back().title, "ia32_panic");
    EXPECT_EQ(headless.msgboxes.back().text.rfind("exception: catch triple fault!\n", 0), 0u);
}

TEST_F(PmTest, TaskWithTheTrapBitFlagsTheDebugEvent) {
    // current TSS at 3000h (TR 18h), new TSS at 3100h (20h) with T set
    put_desc(kGdt + 0x18, 0x00008b00, 0x30000067);
    put_desc(kGdt + 0x20, 0x00008900, 0x31000067);
    put32(0x3100 + 0x20, kCode + 0x100);  // EIP
    put32(0x3100 + 0x24, 2);
    put32(0x3100 + 0x38, 0x7000);         // ESP
    for (int i = 0; i < 6; i++) put32(0x3100 + 0x48 + 4 * i, i == 1 ? 0x08 : 0x10);
    put32(0x3100 + 0x64, 1);
    i386core.s.cpu_sysregs.tr = 0x18;
    selector_t tr;
    parse_selector(&tr, 0x18);
    i386core.s.cpu_stat.tr = tr.desc;
    code({0xea, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00});  // JMP 20h:0
    mem[kCode + 0x100] = 0xf4;
    run();
    EXPECT_EQ(i386core.s.cpu_sysregs.tr, 0x20);
    EXPECT_EQ(CPU_EIP, kCode + 0x100);
    EXPECT_TRUE(i386core.s.cpu_stat.bp_ev & 0x40);
}

TEST_F(PmTest, EightyBitReadFittingItsPageTranslatesOnlyThatPage) {
    // page 400000h present, 401000h not
    put32(0x20000 + 4, 0x21000 | 7);  // directory entry 1
    put32(0x21000, 0x30000 | 7);      // 400000h -> 30000h
    for (int i = 0; i < 10; i++) mem[0x30ff6 + i] = (UINT8)(0x10 + i);
    put_desc(kIdt + 14 * 8, 0x00008e00, 0x00080000 | ((kCode + 0x200) & 0xffff));
    put32(kIdt + 14 * 8 + 4, ((kCode + 0x200) & 0xffff0000) | 0x8e00);
    mem[kCode + 0x200] = 0xf4;
    // the stack, the tables and the code stay reachable
    put32(0x20000, 0x22000 | 7);
    for (UINT32 p = 0; p < 0x100; p++) put32(0x22000 + p * 4, (p << 12) | 7);
    set_cr3(0x20000);
    CPU_CR0 |= CPU_CR0_PG;
    change_pg(TRUE);
    REG80 v{};
    EXPECT_TRUE(without_fault([&] { v = cpu_linear_memory_read_f(0x400ff6, CPU_PAGE_READ_DATA); }));
    EXPECT_EQ(v.b[0], 0x10);
    EXPECT_EQ(v.b[9], 0x19);
    // one byte later the value needs the missing page
    EXPECT_FALSE(without_fault([&] { v = cpu_linear_memory_read_f(0x400ff7, CPU_PAGE_READ_DATA); }));
    EXPECT_EQ(CPU_CR2, 0x401000u);
}
