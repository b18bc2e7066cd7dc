// The chipset guest programs in the 80286 program.
#include "tests/chipset/guest_test.cpp"
