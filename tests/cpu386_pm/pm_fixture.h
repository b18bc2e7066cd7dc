// A processor put straight into protected mode: flat 32-bit code (08h) and
// data (10h) in a GDT at 1000h, an empty IDT at 2000h, code at 10000h.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <initializer_list>

#include "cpucore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "headless.h"
#include "pccore.h"

class PmTest : public ::testing::Test {
protected:
    static constexpr UINT32 kGdt = 0x1000;
    static constexpr UINT32 kIdt = 0x2000;
    static constexpr UINT32 kCode = 0x10000;

    // the whole machine, so that ports and the fatal-error reset work
    static void SetUpTestSuite() {
        pccore_init();
        pccore_reset();
    }
    static void TearDownTestSuite() { pccore_term(); }

    void SetUp() override {
        memset(mem, 0, 0x110000);
        ia32reset();
        CPU_ADRSMASK = 0xffffffff;
        put_desc(kGdt + 0x08, 0x00cf9a00, 0x0000ffff);
        put_desc(kGdt + 0x10, 0x00cf9200, 0x0000ffff);
        i386core.s.cpu_sysregs.gdtr_base = kGdt;
        i386core.s.cpu_sysregs.gdtr_limit = 0xff;
        i386core.s.cpu_sysregs.idtr_base = kIdt;
        i386core.s.cpu_sysregs.idtr_limit = 0x7ff;
        CPU_CR0 |= CPU_CR0_PE;
        change_pm(TRUE);
        selector_t cs;
        parse_selector(&cs, 0x08);
        load_cs(0x08, &cs.desc, 0);
        for (int idx : {CPU_ES_INDEX, CPU_SS_INDEX, CPU_DS_INDEX, CPU_FS_INDEX, CPU_GS_INDEX}) {
            load_segreg_idx(idx, 0x10, GP_EXCEPTION);
        }
        CPU_ESP = 0x8000;
        CPU_EIP = kCode;
    }

    static void put32(UINT32 a, UINT32 v) { memcpy(mem + a, &v, 4); }
    static UINT32 get32(UINT32 a) {
        UINT32 v;
        memcpy(&v, mem + a, 4);
        return v;
    }
    // A descriptor from its high and low dwords.
    static void put_desc(UINT32 a, UINT32 high, UINT32 low) {
        put32(a, low);
        put32(a + 4, high);
    }

    static void code(std::initializer_list<UINT8> bytes) {
        UINT32 a = kCode;
        for (UINT8 b : bytes) mem[a++] = b;
        mem[a] = 0xf4;
    }

    static void run(SINT32 budget = 100000) {
        CPU_REMAINCLOCK = CPU_BASECLOCK = budget;
        ia32();
    }

    // Runs fn where a fault may leave it; true when it ran to its end.
    template <typename F>
    static bool without_fault(F fn) {
        if (sigsetjmp(exec_1step_jmpbuf, 1) != 0) return false;
        fn();
        return true;
    }
};
