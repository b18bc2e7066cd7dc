// A machine after a power-on reset with hard-disk and CD images configured
// by the test, for driving the IDE ports, the ATAPI layer and INT 1Bh
// directly. The BIOS folder is a temporary folder of the test program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/vq7types.h"
#include "pccore.h"
#include "tests/ide/hdimage.h"

class IdeMachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Power-on reset from the default configuration changed by tweak.
    static void reset(const std::function<void(VQ7CFG &)> &tweak = {});
    // A file in the test's scratch folder; its path.
    std::string file(const std::string &name, const hdimage::Bytes &bytes);
    std::string path(const std::string &name) const;
    static std::string biosdir(void);

    static void out8(UINT port, UINT8 v);
    static UINT8 in8(UINT port);
    static void out16(UINT port, UINT16 v);
    static UINT16 in16(UINT port);
    // IRQ 9 requested at the slave interrupt controller.
    static bool irq9(void);
    static void clearirq9(void);
    // Runs the machine's clock forward so that scheduled events fire.
    static void advance(UINT64 clocks);

private:
    std::string scratch_;
};
