// Guest memory at a linear address for the BIOS services: through paging on
// the IA-32 program, physical on the 80286 one.
#pragma once

#include "cpucore.h"

inline void biosguest_read(UINT32 address, void *data, UINT size)
{
#if defined(VQ7_IA32)
    meml_reads(address, data, size);
#else
    memp_reads(address, data, size);
#endif
}

inline void biosguest_write(UINT32 address, const void *data, UINT size)
{
#if defined(VQ7_IA32)
    meml_writes(address, data, size);
#else
    memp_writes(address, data, size);
#endif
}
