// The setup menu of the firmware in the 80286 program.
#include "tests/chipset/setup_test.cpp"
