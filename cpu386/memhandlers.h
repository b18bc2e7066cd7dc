// The handler families of other modules that the page tables install. Until a
// module's header exists its pages fall back to plain memory or no memory, so
// the processor links on its own.
#pragma once

#include "cpu386/cpumem.h"

#if __has_include("mem/memtram.h")
#include "mem/memtram.h"
#define MEMFN_TRAM(f) memtram_##f
#else
#define MEMFN_TRAM(f) memmain_##f
#endif

// The display owns the table of VRAM access modes (vacctbl) with its handlers.
#if __has_include("mem/memvram.h")
#include "mem/memvram.h"
#define MEMFN_HAVE_VACCTBL 1
#define MEMFN_VRAM0(f) memvram0_##f
#define MEMFN_VRAM1(f) memvram1_##f
#define MEMFN_TCR0(f) memtcr0_##f
#define MEMFN_TCR1(f) memtcr1_##f
#define MEMFN_TDW0(f) memtdw0_##f
#define MEMFN_TDW1(f) memtdw1_##f
#define MEMFN_RMW0(f) memrmw0_##f
#define MEMFN_RMW1(f) memrmw1_##f
#else
#define MEMFN_HAVE_VACCTBL 0
#define MEMFN_VRAM0(f) memmain_##f
#define MEMFN_VRAM1(f) memmain_##f
#define MEMFN_TCR0(f) memmain_##f
#define MEMFN_TCR1(f) memmain_##f
#define MEMFN_TDW0(f) memmain_##f
#define MEMFN_TDW1(f) memmain_##f
#define MEMFN_RMW0(f) memmain_##f
#define MEMFN_RMW1(f) memmain_##f
#endif

#if __has_include("mem/memegc.h")
#include "mem/memegc.h"
#define MEMFN_EGC(f) memegc_##f
#else
#define MEMFN_EGC(f) memmain_##f
#endif

#if __has_include("mem/memvga.h")
#include "mem/memvga.h"
#define MEMFN_VGA0(f) memvga0_##f
#define MEMFN_VGA1(f) memvga1_##f
#define MEMFN_VGAIO(f) memvgaio_##f
#define MEMFN_VGAF(f) memvgaf_##f
#else
#define MEMFN_VGA0(f) memnc_##f
#define MEMFN_VGA1(f) memnc_##f
#define MEMFN_VGAIO(f) memnc_##f
#define MEMFN_VGAF(f) memnc_##f
#endif

#if __has_include("mem/memems.h")
#include "mem/memems.h"
#define MEMFN_EMS(f) memems_##f
#else
#define MEMFN_EMS(f) memmain_##f
#endif

#if __has_include("mem/memepson.h")
#include "mem/memepson.h"
#define MEMFN_F800(f) memf800_##f
#define MEMFN_D000(f) memd000_##f
#define MEMFN_EPSON(f) memepson_##f
#else
#define MEMFN_F800(f) memmain_##f
#define MEMFN_D000(f) memnc_##f
#define MEMFN_EPSON(f) memnc_##f
#endif
