// EMS windows in the 80286 program.
#include "tests/chipset/ems_test.cpp"
