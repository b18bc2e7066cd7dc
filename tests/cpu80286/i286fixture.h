// A processor with real-mode segments over zeroed memory, code loaded at
// CS:IP and run one instruction or one slice at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "cpucore.h"

class I286Test : public ::testing::Test {
protected:
    static constexpr UINT16 CODESEG = 0x1000;
    static constexpr UINT16 STACKSEG = 0x2000;
    static constexpr UINT16 DATASEG = 0x3000;
    static constexpr UINT16 EXTRASEG = 0x4000;

    void SetUp() override
    {
        std::memset(mem, 0, 0x110000);
        CPU_TYPE = 0;
        i286c_reset();
        setseg(CODESEG, STACKSEG, DATASEG, EXTRASEG);
        CPU_IP = 0;
        CPU_SP = 0x1000;
    }

    void TearDown() override
    {
        i286c_setextsize(0);
    }

    static void setseg(UINT16 cs, UINT16 ss, UINT16 ds, UINT16 es)
    {
        CPU_CS = cs;
        CPU_SS = ss;
        CPU_DS = ds;
        CPU_ES = es;
        CPU_CS_BASE = cs << 4;
        CPU_SS_BASE = CPU_SS_FIX = ss << 4;
        CPU_DS_BASE = CPU_DS_FIX = ds << 4;
        CPU_ES_BASE = es << 4;
    }

    static UINT32 codeaddr(void)
    {
        return CPU_CS_BASE + CPU_IP;
    }

    // Code bytes at CS:IP.
    static void code(std::initializer_list<UINT8> bytes)
    {
        UINT32 a = codeaddr();
        for (UINT8 b : bytes) {
            mem[a++] = b;
        }
    }

    static void poke16(UINT32 adrs, UINT16 v)
    {
        mem[adrs] = static_cast<UINT8>(v);
        mem[adrs + 1] = static_cast<UINT8>(v >> 8);
    }

    static UINT16 peek16(UINT32 adrs)
    {
        return static_cast<UINT16>(mem[adrs] | (mem[adrs + 1] << 8));
    }

    // One instruction; FLAGS bit 11 stands for OF before and after. Returns
    // the clocks it charged.
    static SINT32 step(void)
    {
        CPU_REMAINCLOCK = 100000;
        CPU_BASECLOCK = 100000;
        i286c_step();
        return 100000 - CPU_REMAINCLOCK;
    }

    static SINT32 v30step(void)
    {
        CPU_REMAINCLOCK = 100000;
        CPU_BASECLOCK = 100000;
        v30c_step();
        return 100000 - CPU_REMAINCLOCK;
    }

    // One slice of the given length through the run loop.
    static void slice(SINT32 clocks)
    {
        CPU_REMAINCLOCK = clocks;
        CPU_BASECLOCK = clocks;
        i286c();
    }

    // Interrupt vector n -> seg:off.
    static void setvector(UINT n, UINT16 seg, UINT16 off)
    {
        poke16(n * 4, off);
        poke16(n * 4 + 2, seg);
    }

    static UINT16 stackword(UINT n)
    {
        return peek16(CPU_SS_BASE + static_cast<UINT16>(CPU_SP + 2 * n));
    }
};
