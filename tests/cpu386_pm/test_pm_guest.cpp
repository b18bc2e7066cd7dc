// The protected-mode guest suites: one test per suite, each failed case
// reported by name.

#include "pm_guest.h"

TEST(PmGuest, SegmentsAndSelectors) { pm_guest::run_suite("seg.bin"); }
