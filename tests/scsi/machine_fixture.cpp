// The machine fixture of the IDE tests serves the SCSI tests as well.
#include "tests/ide/machine_fixture.cpp"
