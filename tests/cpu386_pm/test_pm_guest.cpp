// The protected-mode guest suites: one test per suite, each failed case
// reported by name.

#include "pm_guest.h"

TEST(PmGuest, SegmentsAndSelectors) { pm_guest::run_suite("seg.bin"); }
TEST(PmGuest, GatesAndInterrupts) { pm_guest::run_suite("gates.bin"); }
TEST(PmGuest, Paging) { pm_guest::run_suite("paging.bin"); }
TEST(PmGuest, TaskSwitchesAndIoBitmap) { pm_guest::run_suite("task.bin"); }
TEST(PmGuest, Virtual8086Mode) { pm_guest::run_suite("vm86.bin"); }
TEST(PmGuest, RingThreeAgainstTheSystem) { pm_guest::run_suite("privilege.bin"); }
TEST(PmGuest, SystemInstructions) {
    pm_guest::run_suite("sysinst.bin", [](VQ7CFG &c) { c.cpu_feature |= 0x800; });  // with SEP
}
