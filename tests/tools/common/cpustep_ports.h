// The processor test runners see the processor alone. They are linked with
// the port dispatcher's six access functions wrapped (tests/CMakeLists.txt),
// so every port access of either core, whatever its width, ends here: reads
// give FFh bytes and writes reach only the log.
#pragma once

#include <vector>

#include "common/vq7types.h"

// Ports whose written bytes are printed as "port=0x%04X value=0x%02X", one
// line per byte (a word write to port p logs p and p + 1); null logs nothing.
void cpustep_ports_log(const std::vector<bool> *ports);
