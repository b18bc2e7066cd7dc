// Guest code that must not reach the fatal-error exit: MOV CS in protected
// mode with the setting that allows it, and a task switch whose GDT lies
// inside the outgoing TSS.

#include "pm_fixture.h"

class GuestStopTest : public PmTest {
protected:
    void TearDown() override { i386cpuid.allow_movCS = 0; }

    static bool panicked(size_t before) {
        for (size_t i = before; i < headless.msgboxes.size(); i++) {
            if (headless.msgboxes[i].title == "ia32_panic") return true;
        }
        return false;
    }
};

TEST_F(GuestStopTest, MovCsInProtectedModeIsUndefined) {
    // #UD gate to a HLT at kCode + 100h
    put_desc(kIdt + 6 * 8, ((kCode + 0x100) & 0xffff0000) | 0x8e00, 0x00080000 | ((kCode + 0x100) & 0xffff));
    mem[kCode + 0x100] = 0xf4;
    for (UINT8 allow : {0, 1}) {
        i386cpuid.allow_movCS = allow;
        CPU_EIP = kCode;
        CPU_ESP = 0x8000;
        CPU_STAT_HLT = 0;
        code({0x66, 0xb8, 0x08, 0x00, 0x8e, 0xc8});  // mov ax,8 ; mov cs,ax
        const size_t before = headless.msgboxes.size();
        run();
        EXPECT_FALSE(panicked(before)) << int(allow);
        EXPECT_EQ(CPU_EIP, kCode + 0x100) << int(allow);
        EXPECT_EQ(get32(0x8000 - 12), kCode + 4) << int(allow);  // the MOV CS faulted
        EXPECT_EQ(CPU_CS, 0x08);
    }
}

TEST_F(GuestStopTest, TaskSwitchWithTheGdtInsideTheOutgoingTss) {
    // Current TSS at 3000h; the GDT starts at 3004h, so the new TSS's
    // descriptor (20h) has its low dword in the EFLAGS slot and its high
    // dword in the EAX slot of the outgoing TSS. EAX carries the busy bit.
    constexpr UINT32 kTss = 0x3000, kNewTss = 0x3100, kGdtIn = kTss + 4;
    put_desc(kGdtIn + 0x08, 0x00cf9a00, 0x0000ffff);
    put_desc(kGdtIn + 0x10, 0x00cf9200, 0x0000ffff);
    put_desc(kGdtIn + 0x18, 0x00008b00, (kTss << 16) | 0x67);
    put_desc(kGdtIn + 0x20, 0x00008900, (kNewTss << 16) | 0x67);
    i386core.s.cpu_sysregs.gdtr_base = kGdtIn;
    i386core.s.cpu_sysregs.gdtr_limit = 0x27;
    put32(kNewTss + 0x20, kCode + 0x100);  // EIP
    put32(kNewTss + 0x24, 2);
    put32(kNewTss + 0x38, 0x7000);         // ESP
    for (int i = 0; i < 6; i++) put32(kNewTss + 0x48 + 4 * i, i == 1 ? 0x08 : 0x10);
    mem[kCode + 0x100] = 0xf4;
    i386core.s.cpu_sysregs.tr = 0x18;
    selector_t tr;
    ASSERT_EQ(parse_selector(&tr, 0x18), SELECTOR_OK);
    i386core.s.cpu_stat.tr = tr.desc;
    CPU_EAX = 0x12345a00;
    code({0xea, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00});  // JMP 20h:0
    const size_t before = headless.msgboxes.size();
    run();
    EXPECT_FALSE(panicked(before));
    EXPECT_EQ(i386core.s.cpu_sysregs.tr, 0x20);
    EXPECT_EQ(CPU_EIP, kCode + 0x100);
    EXPECT_EQ(CPU_ESP, 0x7000u);
    EXPECT_EQ(i386core.s.cpu_stat.tr.u.seg.segbase, kNewTss);
    // the saved EAX, with the busy bit the switch set in it
    EXPECT_EQ(get32(kTss + 0x28), 0x12345a00u);
}
