// The processor test runners see the processor alone: every port of every
// page of the dispatcher is the runner's own, and word and doubleword
// accesses reach it byte by byte, so whatever the width, reads give FFh
// bytes and writes reach only the log.
#pragma once

#include <vector>

#include "common/vq7types.h"

// Ports whose written bytes are printed as "port=0x%04X value=0x%02X", one
// line per byte (a word write to port p logs p and p + 1); null logs nothing.
void cpustep_ports_log(const std::vector<bool> *ports);

// Takes the ports over; again after anything that rebuilt the port tables
// (a machine reset).
void cpustep_ports_attach();
