// The slave GDC's drawing engine: dots, lines, graphic characters, arcs,
// rectangles and write data, with the slave's busy time.
#pragma once

#include "common/vq7types.h"
#include "io/gdc.h"
#include "nevent.h"

struct _GDCPSET;
typedef void (*GDCPSETFN)(_GDCPSET *pset, UINT addr, UINT bit);

struct _GDCPSET {
    GDCPSETFN func[2];    // by the current pattern bit
    UINT32 base;          // offset in mem, or the plane's bus address with the EGC
    UINT16 pattern;
    PAIR16 update;
    UINT16 x;
    UINT16 y;
    UINT dots;
};
typedef _GDCPSET *GDCPSET;

extern UINT16 gdc_rt[4097];

void gdcsub_initialize(void);

void gdcpset_prepare(_GDCPSET *pset, UINT32 csrw, UINT16 pat, UINT8 op);
void gdcpset(_GDCPSET *pset, UINT16 x, UINT16 y);

void gdcsub_vectp(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op);
void gdcsub_vectl(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op);
void gdcsub_vectt(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op);
void gdcsub_vectc(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op);
void gdcsub_vectr(UINT32 csrw, const GDCVECT *vect, UINT16 pat, UINT8 op);
void gdcsub_text(UINT32 csrw, const GDCVECT *vect, const UINT8 *pat, UINT8 op);
void gdcsub_write(void);

void gdcsub_setvectl(GDCVECT *vect, int x1, int y1, int x2, int y2);
UINT8 gdcbitreverse(UINT8 data);

void gdcsub_setslavewait(SINT32 clock);
void calc_gdcslavewait(UINT dots);
// The busy time's end (a state file names it).
void gdcslavewait(NEVENTITEM item);
