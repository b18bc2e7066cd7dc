// A processor in real mode with plain memory: code goes to CS:IP, each
// exception vector n points at a HLT at 0060:n so a test sees which one came.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cpucore.h"
#include "pccore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"

class CpuTest : public ::testing::Test {
protected:
    static constexpr UINT16 kCodeSeg = 0x1000;
    static constexpr UINT16 kStackSeg = 0x2000;
    static constexpr UINT16 kDataSeg = 0x3000;
    static constexpr UINT16 kVectorSeg = 0x0060;

    void SetUp() override {
        static bool initialised = false;
        if (!initialised) {
            // the whole machine, so that ports and the fatal-error reset work
            pccore_init();
            pccore_reset();
            machine_cpuid() = i386cpuid;
            initialised = true;
        }
        memset(mem, 0, 0x110000);
        ia32reset();
        CPU_ADRSMASK = 0xffffffff;
        load_segreg_idx(CPU_CS_INDEX, kCodeSeg, GP_EXCEPTION);
        load_segreg_idx(CPU_SS_INDEX, kStackSeg, GP_EXCEPTION);
        load_segreg_idx(CPU_DS_INDEX, kDataSeg, GP_EXCEPTION);
        load_segreg_idx(CPU_ES_INDEX, kDataSeg, GP_EXCEPTION);
        CPU_EIP = 0x100;
        CPU_ESP = 0xfffe;
        for (int n = 0; n < 256; n++) {
            mem[n * 4] = (UINT8)n;
            mem[n * 4 + 1] = 0;
            mem[n * 4 + 2] = kVectorSeg & 0xff;
            mem[n * 4 + 3] = kVectorSeg >> 8;
            mem[kVectorSeg * 16 + n] = 0xf4;
        }
    }

    // Tests may change the processor identity; each starts from the machine's.
    void TearDown() override { i386cpuid = machine_cpuid(); }

    static UINT32 lin(UINT16 seg, UINT32 off) { return ((UINT32)seg << 4) + off; }

    // Places code at CS:IP followed by HLT.
    void code(std::initializer_list<UINT8> bytes) {
        UINT32 a = lin(CPU_CS, CPU_EIP);
        for (UINT8 b : bytes) mem[a++] = b;
        mem[a] = 0xf4;
    }

    // Runs one slice of the given budget; returns the clocks it used.
    SINT32 run(SINT32 budget = 1000000) {
        CPU_REMAINCLOCK = budget;
        CPU_BASECLOCK = budget;
        ia32();
        return CPU_BASECLOCK - CPU_REMAINCLOCK;
    }

    // Runs one instruction (clocks charged, HLT excluded when it follows).
    SINT32 step() {
        CPU_REMAINCLOCK = 1;
        CPU_BASECLOCK = 1;
        const SINT32 before = CPU_REMAINCLOCK;
        exec_one();
        return before - CPU_REMAINCLOCK;
    }

    // Runs until the HLT after the code, or the HLT of an exception vector.
    void run_to_hlt() {
        for (int i = 0; i < 1000 && !CPU_STAT_HLT; i++) run();
    }

    // The vector that took over, or -1 while the code's own HLT was reached.
    int vector_taken() const { return CPU_CS == kVectorSeg ? (int)CPU_EIP : -1; }

    UINT8 &data8(UINT32 off) { return mem[lin(kDataSeg, off)]; }
    UINT16 data16(UINT32 off) const { return (UINT16)(mem[lin(kDataSeg, off)] | (mem[lin(kDataSeg, off) + 1] << 8)); }
    UINT32 data32(UINT32 off) const { return data16(off) | ((UINT32)data16(off + 2) << 16); }
    void set16(UINT32 off, UINT16 v) {
        mem[lin(kDataSeg, off)] = (UINT8)v;
        mem[lin(kDataSeg, off) + 1] = (UINT8)(v >> 8);
    }
    void set32(UINT32 off, UINT32 v) {
        set16(off, (UINT16)v);
        set16(off + 2, (UINT16)(v >> 16));
    }
    UINT16 stack16(UINT32 off) const { return (UINT16)(mem[lin(kStackSeg, off)] | (mem[lin(kStackSeg, off) + 1] << 8)); }

    UINT8 flags() const { return CPU_FLAGL; }

private:
    static I386CPUID &machine_cpuid() {
        static I386CPUID id;
        return id;
    }
    static void exec_one() {
        if (sigsetjmp(exec_1step_jmpbuf, 1) == 0) exec_1step();
    }
};
