/*
 * Powers the machine on with a BIOS path that does not exist, calls pccore_exec sixty times and
 * prints CS:IP, forty text VRAM words and any message boxes, asserting nothing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cpucore.h"
#include "headless.h"
#include "pccore.h"

TEST(PowerOnProbe, Runs)
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    vq7cfg.ITF_WORK = 0;
    std::strcpy(vq7cfg.biospath, "/nonexistent");
    pccore_init();
    pccore_reset();
    for (int i = 0; i < 60; i++) {
        pccore_exec(TRUE);
    }
    printf("CS=%04x IP=%04x\n", CPU_CS, CPU_IP);
    for (int i = 0; i < 40; i++) printf("%04x ", mem[0xA07AC + 2*i] | mem[0xA07AD + 2*i] << 8);
    printf("\n");
    for (auto &m : headless.msgboxes) printf("%s: %s\n", m.title.c_str(), m.text.c_str());
    pccore_term();
}
