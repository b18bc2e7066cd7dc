// A machine after power-on reset, before its first instruction: the BIOS
// area built, the chipset bound. The BIOS folder is a temporary folder of
// this test program's own (no "bios.rom", no "key.txt" unless a test writes
// them).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/vq7types.h"
#include "pccore.h"

class BiosTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Power-on reset from the default configuration, changed by tweak.
    static void reset(const std::function<void(VQ7CFG &)> &tweak = {});

    // The BIOS folder and a file in it.
    static std::string biosdir(void);
    static void writefile(const std::string &name, const std::vector<UINT8> &data);
    static void writefile(const std::string &name, const std::string &text);

    // Calls the trap at adrs the way INT reaches it: flags, CS and IP of the
    // caller pushed on the stack at 0000:0F00h, CS:IP just past the NOP.
    static UINT inttrap(UINT32 adrs);
    // The flags image INT pushed, as the trap left it.
    static UINT16 pushedflags(void);

    static UINT16 rd16(UINT32 address);

    // Runs n whole frames.
    static void frames(UINT n);
    // Line `row` of the text screen as UTF-8, trailing blanks removed.
    static std::string line(UINT row);
};

// Runs the machine's clock forward by clocks without executing the processor
// (every slice used up), so that scheduled events fire.
void advanceclock(UINT64 clocks);
