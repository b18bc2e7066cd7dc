// The same timer guest on the 80286 machine.
#include "../machine/guest_timer_test.cpp"
