// The halted-processor save on the 80286 machine.
#include "../statsave/halt_test.cpp"
