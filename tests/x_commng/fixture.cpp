// The machine fixture of the BIOS tests, shared with this program.
#include "tests/bios/bios_fixture.cpp"
