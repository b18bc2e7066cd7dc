// The printer and cassette functions of INT 1Ah in the 80286 program.
#include "tests/chipset/printer_test.cpp"
