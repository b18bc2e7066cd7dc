// Section kinds of the save-state file: how each is written, checked while
// the file is staged, and moved into the machine.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cpucore.h"
#include "cpumem.h"
#include "keystat.h"
#include "pccore.h"
#include "statsave_stage.h"
#include "cbus/ct1741io.h"
#include "cbus/ideio.h"
#include "cbus/scsiio.h"
#include "cbus/mpu98ii.h"
#include "cbus/pc9861k.h"
#include "cbus/smpu98.h"
#include "diskimage/fddfile.h"
#include "fdd/diskdrv.h"
#include "fdd/fdd_mtr.h"
#include "fdd/sxsi.h"
#include "generic/hostdrv.h"
#include "io/bmsio.h"
#include "io/dmac.h"
#include "io/egc.h"
#include "io/epsonio.h"
#include "io/fdc.h"
#include "io/gdc_sub.h"
#include "io/keyboard.h"
#include "io/mouseif.h"
#include "io/pic.h"
#include "io/pit.h"
#include "io/serial.h"
#include "io/upd4990.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "sound/fmtimer.h"
#include "cbus/amd98.h"
#include "cbus/board14.h"
#include "cbus/boardsb16.h"
#include "sound/pcm86.h"
#include "x/commng.h"
#include "x/ext/opl3_state.h"
#include "x/ext/opna_state.h"
#include "x/fileaccess.h"

namespace {

// Packs four characters with the first in the low byte, so "dodm" becomes 0x6d646f64 and wr32 puts
// it into the file as readable text. The array reference takes a literal of exactly four
// characters; a longer or shorter one does not compile.
constexpr UINT32 ID4(const char (&s)[5])
{
    return (UINT32)(UINT8)s[0] | ((UINT32)(UINT8)s[1] << 8) | ((UINT32)(UINT8)s[2] << 16) |
           ((UINT32)(UINT8)s[3] << 24);
}

// Puts the value together from single bytes, low byte first, so it works at odd addresses in a
// section and doesn't depend on the byte order of the host.
UINT32 rd32(const UINT8 *p)
{
    return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}

UINT16 rd16(const UINT8 *p)
{
    return (UINT16)(p[0] | (p[1] << 8));
}

void wr32(UINT8 *p, UINT32 v)
{
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
    p[2] = (UINT8)(v >> 16);
    p[3] = (UINT8)(v >> 24);
}

void wr16(UINT8 *p, UINT16 v)
{
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
}

// Notes the reason under the section's name and hands back the failure code, so a checker can
// refuse with one return. The name is cut at ten characters because it comes from the file and may
// have no terminator.
int fail(STATSTAGE &st, const STATSECTION &sec, const char *why)
{
    char line[96];
    std::snprintf(line, sizeof(line), "%.10s: %s", sec.hdr.index, why);
    statsave_note(st, line);
    return STATFLAG_FAILURE;
}

// ---- raw records ---------------------------------------------------------------------

int save_bin(SFFILEH *sf, const STATROW *row)
{
    // A row without memory behind it writes nothing and still counts as success; check_bin and
    // load_bin answer such a row with a warning.
    if (row->e.arg1 == nullptr) {
        return 0;
    }
    // A record whose file layout differs from its layout in memory goes through a buffer of arg2
    // bytes. The pack function gets no length, so it must stay within arg2.
    if (row->pack != nullptr) {
        std::vector<UINT8> img(row->e.arg2);
        row->pack(img.data());
        return statflag_write(&sf->sfh, img.data(), row->e.arg2);
    }
    return statflag_write(&sf->sfh, row->e.arg1, row->e.arg2);
}

int check_bin(STATSTAGE &st, const STATSECTION &sec)
{
    const SFENTRY &e = sec.row->e;
    const UINT size = sec.hdr.size;
    // With arg2 at 100, a section of 100 bytes fits; one of 80 needs STATFLAG_BWD_COMPATIBLE and
    // one of 120 needs STATFLAG_FWD_COMPATIBLE.
    if (size != e.arg2 && !(size < e.arg2 && (e.type & STATFLAG_BWD_COMPATIBLE)) &&
        !(size > e.arg2 && (e.type & STATFLAG_FWD_COMPATIBLE))) {
        return fail(st, sec, "size does not fit");
    }
    if (e.arg1 == nullptr) {
        return STATFLAG_WARNING;
    }
    if (sec.row->check != nullptr) {
        // The check function gets a record of full length, with a missing tail as zeros and a
        // surplus cut off. load_bin builds the same bytes for unpack, so what was checked is what
        // goes in.
        std::vector<UINT8> rec(e.arg2, 0);
        std::memcpy(rec.data(), sec.data, std::min(size, e.arg2));
        if (!sec.row->check(rec.data())) {
            return fail(st, sec, "a field is out of range");
        }
    }
    return 0;
}

int load_bin(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    const SFENTRY &e = sec.row->e;
    if (e.arg1 == nullptr) {
        return STATFLAG_WARNING;
    }
    // Rows with an unpack function leave the writing of the machine's record to it; the rows below
    // are plain copies over arg1.
    if (sec.row->unpack != nullptr) {
        std::vector<UINT8> img(e.arg2, 0);
        std::memcpy(img.data(), sec.data, std::min(sec.hdr.size, e.arg2));
        sec.row->unpack(img.data());
        return 0;
    }
    // Cleared first, so that fields missing from a shorter section become zero and don't keep the
    // running machine's values.
    std::memset(e.arg1, 0, e.arg2);
    std::memcpy(e.arg1, sec.data, std::min(sec.hdr.size, e.arg2));
    return 0;
}

// ---- fixed pieces of memory ----------------------------------------------------------

struct MEMPIECE {
    UINT32 addr;
    UINT32 size;
};

// The order of the pieces is their order in the file, one after the other without addresses. Their
// sizes add up to 0x110000 + 0x18000 + 0x8000 = 0x130000, the figure check_mem asks for, so the
// two have to change together.
const MEMPIECE mainmem[] = {{0, 0x110000}, {0x1a8000, 0x18000}, {0x1e0000, 0x8000}};
// These lie between and after the pieces of mainmem without overlapping them: 0x1a8000 + 0x18000
// ends at 0x1c0000, where the first one here begins.
const MEMPIECE epsonmem[] = {{0x1c0000, 0x8000}, {0x1e8000, 0x18000}};

int save_mem(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    int ret = 0;
    for (const MEMPIECE &p : mainmem) {
        ret |= statflag_write(&sf->sfh, mem + p.addr, p.size);
    }
    return ret;
}

int check_exact(STATSTAGE &st, const STATSECTION &sec, UINT size)
{
    return (sec.hdr.size == size) ? 0 : fail(st, sec, "size does not fit");
}

int check_mem(STATSTAGE &st, const STATSECTION &sec)
{
    return check_exact(st, sec, 0x130000);
}

// Reads src straight through and has no length to test against, so the section's size must have
// been matched to the pieces beforehand, as check_mem and check_epson do.
void copypieces(const UINT8 *src, const MEMPIECE *pieces, UINT count)
{
    for (UINT i = 0; i < count; i++) {
        std::memcpy(mem + pieces[i].addr, src, pieces[i].size);
        src += pieces[i].size;
    }
}

int load_mem(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    copypieces(sec.data, mainmem, NELEMENTS(mainmem));
    return 0;
}

// The epsonio record followed by the two pieces of epsonmem; a change to that table has to be made
// here too.
constexpr UINT EPSONSIZE = sizeof(epsonio) + 0x8000 + 0x18000;

int save_epson(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    // Other models write no data for this row.
    if (!(pccore.model & PCMODEL_EPSON)) {
        return 0;
    }
    int ret = statflag_write(&sf->sfh, &epsonio, sizeof(epsonio));
    for (const MEMPIECE &p : epsonmem) {
        ret |= statflag_write(&sf->sfh, mem + p.addr, p.size);
    }
    return ret;
}

int check_epson(STATSTAGE &st, const STATSECTION &sec)
{
    return check_exact(st, sec, EPSONSIZE);
}

int load_epson(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    std::memcpy(&epsonio, sec.data, sizeof(epsonio));
    copypieces(sec.data + sizeof(epsonio), epsonmem, NELEMENTS(epsonmem));
    return 0;
}

// User-defined characters: 32 bytes of each of the 256 patterns.
constexpr UINT GAIJISIZE = 2 * 128 * 32;

UINT32 gaijiaddr(UINT i)
{
    // Patterns 0 to 127 start at 0x110560 and 128 to 255 at 0x110d60, each 0x1000 after the one
    // before. Pattern 1 is at 0x111560 and pattern 129 at 0x111d60, so the halves share their
    // 0x1000 steps and lie 0x800 apart.
    return ((i < 128) ? 0x110560 : 0x110d60) + (i & 127) * 0x1000;
}

int save_gij(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    int ret = 0;
    for (UINT i = 0; i < 256; i++) {
        ret |= statflag_write(&sf->sfh, mem + gaijiaddr(i), 32);
    }
    return ret;
}

int check_gij(STATSTAGE &st, const STATSECTION &sec)
{
    return check_exact(st, sec, GAIJISIZE);
}

int load_gij(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    for (UINT i = 0; i < 256; i++) {
        std::memcpy(mem + gaijiaddr(i), sec.data + i * 32, 32);
    }
    return 0;
}

// A memory block stored raw: no section while there is no block, and a
// stored block goes back only into one of the same size.
int save_block(SFFILEH *sf, const UINT8 *block, UINT32 size)
{
    if (block == nullptr || size == 0) {
        return 0;
    }
    return statflag_write(&sf->sfh, block, size);
}

int load_block(const STATSECTION &sec, UINT8 *block, UINT32 size)
{
    // An empty section succeeds and leaves the block alone, whatever its size. Stored bytes with
    // no block, or with one of another size, are a failure, because copying part of them would
    // leave a mixed memory.
    if (block == nullptr || size != sec.hdr.size) {
        return (sec.hdr.size == 0) ? 0 : STATFLAG_FAILURE;
    }
    std::memcpy(block, sec.data, size);
    return 0;
}

int save_ext(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    return save_block(sf, CPU_EXTMEM, CPU_EXTMEMSIZE);
}

// The block is as large as the machine record says, which is checked
// against the reset's limit before any section.
int check_ext(STATSTAGE &st, const STATSECTION &sec)
{
    // The machine record counts in units of 1 MB: a value of 16 asks for 16 << 20 = 0x1000000
    // bytes. The cast comes before the shift so that it is done in UINT.
    return check_exact(st, sec, (UINT)st.core.extmem << 20);
}

// The block was read from the file before the machine changed and went in
// with the reset, so that a failed load can put the machine's own back.
int load_ext(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sec;
    (void)sf;
    return 0;
}

// Bank memory: the loader's reset sizes the block from the running
// configuration, so the stored one must be that size.
int save_bms(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    return save_block(sf, bmsiowork.bmsmem, bmsiowork.bmsmemsize);
}

int check_bms(STATSTAGE &st, const STATSECTION &sec)
{
    return check_exact(st, sec, bmsiowork.bmsmemsize);
}

int load_bms(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    // load_block compares the size once more, now with the block that exists at this moment, which
    // need not be the one check_bms saw.
    return load_block(sec, bmsiowork.bmsmem, bmsiowork.bmsmemsize);
}

// ---- EGC: the shifter positions are offsets from buf -----------------------------------

int save_egc(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    return statflag_write(&sf->sfh, &egc, sizeof(egc));
}

// An offset may lie in the guard bytes either side of buf, never beyond.
bool egcoffset(UINT32 v)
{
    // The offset is stored unsigned but may lie before buf: 0xfffffffc is read here as -4.
    // Compared unsigned, such a value would look far too large.
    const SINT32 off = (SINT32)v;
    // Both ends are included, so a position may stand just behind the last guard byte.
    return off >= -(SINT32)sizeof(egc.padding_b) &&
           off <= (SINT32)(EGC_BUFSIZE + sizeof(egc.padding_a));
}

int check_egc(STATSTAGE &st, const STATSECTION &sec)
{
    if (sec.hdr.size != sizeof(_EGC)) {
        return fail(st, sec, "size does not fit");
    }
    // Copied into a local record first, since the section's bytes need not be aligned for the
    // struct and the live egc must not change during a check.
    _EGC e;
    std::memcpy(&e, sec.data, sizeof(e));
    if (!egcoffset(e.inptr) || !egcoffset(e.outptr)) {
        return fail(st, sec, "a shifter position is outside its buffer");
    }
    return 0;
}

int load_egc(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    std::memcpy(&egc, sec.data, sizeof(egc));
    return 0;
}

// ---- DMA: channel callbacks by identifier --------------------------------------------

struct DMAPROCID {
    // Pairs the identifier in the file with a callback of this program. The three kinds of
    // callback have different types, so the pointer is kept untyped and has to be cast back to its
    // own kind before it is used.
    UINT32 id;
    void *proc;
};

// This and the next two each take one callback type, so a function put under the wrong wrapper in
// dmaprocs does not compile.
void *dmaout(DMAOUT f)
{
    return reinterpret_cast<void *>(f);
}
void *dmainp(DMAINP f)
{
    return reinterpret_cast<void *>(f);
}
void *dmaext(DMAEXT f)
{
    return reinterpret_cast<void *>(f);
}

// The identifiers are part of the file format and must stay as they are. Their letters do not tell
// the kind: "dofd" stands for fdc_dataread, an input callback, and "difd" for fdc_datawrite, an
// output one.
const DMAPROCID dmaprocs[] = {
    {ID4("dodm"), dmaout(dma_dummyout)},   {ID4("didm"), dmainp(dma_dummyin)},
    {ID4("dedm"), dmaext(dma_dummyproc)},  {ID4("dofd"), dmainp(fdc_dataread)},
    {ID4("difd"), dmaout(fdc_datawrite)},  {ID4("defd"), dmaext(fdc_dmafunc)},
    {ID4("decs"), dmaext(cs4231dmafunc)}, {ID4("dect"), dmaext(ct1741dmafunc)},
};

// Eight channels of 40 bytes fill 0 to 319, then come lh at 320, four single bytes at 324 and the
// device count at 328. The 16 bytes left from 332 hold device and channel pairs.
constexpr UINT DMACSIZE = 348;
// Values fill 0 to 23, with two bytes of padding at 10; three callback identifiers follow at 24,
// 28 and 32, and four single bytes at 36 to 39.
constexpr UINT DMACHSIZE = 40;

// Returns 0 for a callback the table doesn't have, a value that none of the identifiers takes.
UINT32 dmaprocid(void *proc)
{
    for (const DMAPROCID &d : dmaprocs) {
        if (d.proc == proc) {
            return d.id;
        }
    }
    return 0;
}

void *dmaprocbyid(UINT32 id)
{
    for (const DMAPROCID &d : dmaprocs) {
        if (d.id == id) {
            return d.proc;
        }
    }
    return nullptr;
}

int save_dma(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    // Zeroed so that the padding in each channel reaches the file as zeros and not as leftover
    // stack bytes.
    UINT8 img[DMACSIZE] = {};
    for (UINT c = 0; c < 8; c++) {
        const _DMACH &ch = dmac.dmach[c];
        UINT8 *p = img + c * DMACHSIZE;
        wr32(p + 0, ch.startaddr);
        wr32(p + 4, ch.lastaddr);
        wr16(p + 8, ch.startcount);
        wr32(p + 12, ch.adrs.d);
        wr16(p + 16, ch.leng.w);
        wr16(p + 18, ch.adrsorg);
        wr16(p + 20, ch.lengorg);
        p[22] = ch.bound;
        p[23] = ch.action;
        void *const procs[3] = {dmaout(ch.proc.outproc), dmainp(ch.proc.inproc),
                                dmaext(ch.proc.extproc)};
        for (UINT k = 0; k < 3; k++) {
            const UINT32 id = dmaprocid(procs[k]);
            // a host address never goes into the file
            if (id == 0 && c < 4) {
                // An unknown callback on channels 0 to 3 fails the save before any byte of this
                // section is written. On channels 4 to 7 the identifier 0 goes into the file, and
                // load_dma doesn't look at it.
                return STATFLAG_FAILURE;
            }
            wr32(p + 24 + k * 4, id);
        }
        p[36] = ch.mode;
        p[37] = ch.sreq;
        p[38] = ch.ready;
        p[39] = ch.mask;
    }
    wr32(img + 320, (UINT32)dmac.lh);
    img[324] = dmac.work;
    img[325] = dmac.working;
    img[326] = dmac.mask;
    img[327] = dmac.stat;
    wr32(img + 328, dmac.devices);
    for (UINT i = 0; i < DMAC_MAXDEVICES; i++) {
        img[332 + i * 2] = dmac.device[i].device;
        img[333 + i * 2] = dmac.device[i].channel;
    }
    return statflag_write(&sf->sfh, img, sizeof(img));
}

int check_dma(STATSTAGE &st, const STATSECTION &sec)
{
    if (sec.hdr.size != DMACSIZE) {
        return fail(st, sec, "size does not fit");
    }
    const UINT8 *img = sec.data;
    // The count may equal DMAC_MAXDEVICES but not exceed it, since it says how much of a table of
    // that length is in use.
    if (rd32(img + 328) > DMAC_MAXDEVICES) {
        return fail(st, sec, "device count out of range");
    }
    // Looks at each slot, also those beyond the stored count, because load_dma copies the whole
    // table.
    for (UINT i = 0; i < DMAC_MAXDEVICES; i++) {
        if (img[332 + i * 2] >= DMADEV_KINDS) {
            return fail(st, sec, "device kind out of range");
        }
    }
    int ret = 0;
    for (UINT c = 0; c < 4; c++) {
        for (UINT k = 0; k < 3; k++) {
            // An unknown identifier doesn't refuse the file, as load_dma can put a dummy in its
            // place. The warning is given just while loading, and for channels 0 to 3.
            if (st.loading && dmaprocbyid(rd32(img + c * DMACHSIZE + 24 + k * 4)) == nullptr) {
                ret |= STATFLAG_WARNING;
            }
        }
    }
    return ret;
}

int load_dma(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    const UINT8 *img = sec.data;
    // From here on the live controller is overwritten without a way back, so what could refuse the
    // section has to be tested in check_dma.
    std::memset(&dmac, 0, sizeof(dmac));
    int ret = 0;
    for (UINT c = 0; c < 8; c++) {
        _DMACH &ch = dmac.dmach[c];
        const UINT8 *p = img + c * DMACHSIZE;
        ch.startaddr = rd32(p + 0);
        ch.lastaddr = rd32(p + 4);
        ch.startcount = rd16(p + 8);
        ch.adrs.d = rd32(p + 12);
        ch.leng.w = rd16(p + 16);
        ch.adrsorg = rd16(p + 18);
        ch.lengorg = rd16(p + 20);
        ch.bound = p[22];
        ch.action = p[23];
        ch.mode = p[36];
        ch.sreq = p[37];
        ch.ready = p[38];
        ch.mask = p[39];
        // the unused channels 4 to 7 only ever get the dummies
        void *out = (c < 4) ? dmaprocbyid(rd32(p + 24)) : nullptr;
        // A null pointer stands for an unknown identifier as well as for an unused channel. It
        // matches none of the comparisons below, so the dummy stays; the test of c keeps the
        // unused channels from giving a warning.
        void *inp = (c < 4) ? dmaprocbyid(rd32(p + 28)) : nullptr;
        void *ext = (c < 4) ? dmaprocbyid(rd32(p + 32)) : nullptr;
        // an identifier of the wrong kind is as unknown as a missing one
        ch.proc.outproc = dma_dummyout;
        ch.proc.inproc = dma_dummyin;
        ch.proc.extproc = dma_dummyproc;
        // The pointer is compared with the callbacks of its own kind before the cast, because
        // calling a function through a wrong type is undefined. With "dedm" in this slot the
        // lookup succeeds, but it yields dma_dummyproc, which is no output callback: the dummy
        // stays and a warning is returned.
        if (out == dmaout(fdc_datawrite) || out == dmaout(dma_dummyout)) {
            ch.proc.outproc = reinterpret_cast<DMAOUT>(out);
        } else if (c < 4) {
            ret |= STATFLAG_WARNING;
        }
        if (inp == dmainp(fdc_dataread) || inp == dmainp(dma_dummyin)) {
            ch.proc.inproc = reinterpret_cast<DMAINP>(inp);
        } else if (c < 4) {
            ret |= STATFLAG_WARNING;
        }
        // A new callback has to be added to the comparisons here as well as to dmaprocs; with the
        // table alone it would be saved, pass the check and then be replaced by the dummy.
        if (ext == dmaext(fdc_dmafunc) || ext == dmaext(cs4231dmafunc) ||
            ext == dmaext(ct1741dmafunc) || ext == dmaext(dma_dummyproc)) {
            ch.proc.extproc = reinterpret_cast<DMAEXT>(ext);
        } else if (c < 4) {
            ret |= STATFLAG_WARNING;
        }
    }
    dmac.lh = (int)rd32(img + 320);
    dmac.work = img[324];
    dmac.working = img[325];
    dmac.mask = img[326];
    dmac.stat = img[327];
    dmac.devices = rd32(img + 328);
    for (UINT i = 0; i < DMAC_MAXDEVICES; i++) {
        dmac.device[i].device = img[332 + i * 2];
        dmac.device[i].channel = img[333 + i * 2];
    }
    return ret;
}

// ---- events: numbers and callbacks by identifier -------------------------------------

struct EVTNUM {
    // Events go into the file under these identifiers and not under their NEVENTID, so the numbers
    // may change between builds while the identifiers must not.
    UINT32 id;
    NEVENTID num;
};

// The last two have no identifier in older files, which then lose them.
const EVTNUM evtnums[] = {
    {ID4("main"), NEVENT_FLAMES},    {ID4("pit "), NEVENT_ITIMER},     {ID4("beep"), NEVENT_BEEP},
    {ID4("r232"), NEVENT_RS232C},    {ID4("mgen"), NEVENT_MUSICGEN},   {ID4("fm-a"), NEVENT_FMTIMERA},
    {ID4("fm-b"), NEVENT_FMTIMERB},  {ID4("fm2a"), NEVENT_FMTIMER2A},  {ID4("fm2b"), NEVENT_FMTIMER2B},
    {ID4("mous"), NEVENT_MOUSE},     {ID4("key "), NEVENT_KEYBOARD},   {ID4("midw"), NEVENT_MIDIWAIT},
    {ID4("midi"), NEVENT_MIDIINT},   {ID4("picm"), NEVENT_PICMASK},    {ID4("4231"), NEVENT_CS4231},
    {ID4("gdcs"), NEVENT_GDCSLAVE},  {ID4("fdbb"), NEVENT_FDBIOSBUSY}, {ID4("fdci"), NEVENT_FDCINT},
    {ID4("kch1"), NEVENT_PC9861CH1}, {ID4("kch2"), NEVENT_PC9861CH2},  {ID4("pcm8"), NEVENT_86PCM},
    {ID4("sasi"), NEVENT_SASIIO},    {ID4("scsi"), NEVENT_SCSIIO},     {ID4("1741"), NEVENT_CT1741},
    {ID4("hrtm"), NEVENT_HRTIMER},   {ID4("cdwt"), NEVENT_CDWAIT},
};

// The same for callbacks, whose addresses mean nothing in another run. A callback missing here is
// saved with the identifier 0, and its event is left out on load.
struct EVTPROC {
    UINT32 id;
    NEVENTCB proc;
};

const EVTPROC evtprocs[] = {
    {ID4("esc0"), screendisp},      {ID4("esc1"), screenvsync},        {ID4("epit"), systimer},
    {ID4("ebep"), beeponeshot},     {ID4("ers1"), rs232ctimer},        {ID4("emus"), mouseint},
    {ID4("ekey"), keyboard_callback}, {ID4("epic"), picmask},          {ID4("egsw"), gdcslavewait},
    {ID4("efbo"), fdbiosout},       {ID4("efiw"), fdc_intwait},        {ID4("efma"), fmport_a},
    {ID4("efmb"), fmport_b},        {ID4("ep86"), pcm86_cb},           {ID4("ehrt"), upd4990_hrtimer_proc},
    {ID4("ecdw"), cdchange_timeoutproc}, {ID4("escs"), scsiioint},       {ID4("eide"), ideioint},
    {ID4("eid2"), ideioint2},       {ID4("ecsd"), cs4231_dma},         {ID4("emd0"), midiwaitout},
    {ID4("emd1"), midiint},         {ID4("epk1"), pc9861ch1cb},        {ID4("epk2"), pc9861ch2cb},
    {ID4("ems0"), smpu98_midiwaitout}, {ID4("ems1"), smpu98_midiint}, {ID4("ectd"), ct1741_dma},
    {ID4("em14"), musicgenint},     {ID4("eamd"), amd98int},
};

// One event as it lies in the file. The static_assert below pins it to 16 bytes, because the size
// test in check_evt counts with it.
struct NEVTITEMIMG {
    UINT32 id;
    SINT32 clock;
    UINT32 flag;
    UINT32 proc;
};
static_assert(sizeof(NEVTITEMIMG) == 16);

UINT32 evtid(NEVENTID num)
{
    for (const EVTNUM &e : evtnums) {
        if (e.num == num) {
            return e.id;
        }
    }
    return 0;
}

UINT32 evtprocid(NEVENTCB proc)
{
    for (const EVTPROC &e : evtprocs) {
        if (e.proc == proc) {
            return e.id;
        }
    }
    return 0;
}

int save_evt(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    // The section starts with both counts, 8 bytes in all, followed by the ready events and then
    // the waiting ones in list order.
    const UINT counts[2] = {g_nevent.readyevents, g_nevent.waitevents};
    int ret = statflag_write(&sf->sfh, counts, sizeof(counts));
    const NEVENTID *lists[2] = {g_nevent.level, g_nevent.waitevent};
    for (UINT l = 0; l < 2; l++) {
        for (UINT i = 0; i < counts[l] && i < NEVENT_MAXEVENTS; i++) {
            const NEVENTID num = lists[l][i];
            // The lists hold just event numbers; clock, flag and callback come from the item table
            // that both share.
            const _NEVENTITEM &item = g_nevent.item[num];
            const NEVTITEMIMG img = {evtid(num), item.clock, item.flag, evtprocid(item.proc)};
            ret |= statflag_write(&sf->sfh, &img, sizeof(img));
        }
    }
    return ret;
}

// Stages both lists; an event known twice in one list is malformed.
int check_evt(STATSTAGE &st, const STATSECTION &sec)
{
    // The two counts must be there before they are read.
    if (sec.hdr.size < 8) {
        return fail(st, sec, "size does not fit");
    }
    const UINT32 counts[2] = {rd32(sec.data), rd32(sec.data + 4)};
    // Limiting the counts first keeps the multiplication in the next test from overflowing.
    if (counts[0] > NEVENT_MAXEVENTS || counts[1] > NEVENT_MAXEVENTS) {
        return fail(st, sec, "event count out of range");
    }
    // Three ready and two waiting events need 8 + 5 * 16 = 88 bytes exactly. The loop below relies
    // on this and doesn't test p again.
    if (sec.hdr.size != 8 + (counts[0] + counts[1]) * sizeof(NEVTITEMIMG)) {
        return fail(st, sec, "size does not fit its counts");
    }
    int ret = 0;
    std::vector<STATEVENT> *lists[2] = {&st.ready, &st.wait};
    // The stage may hold the result of an earlier check, so the marks are cleared here and each
    // list before it is filled.
    std::memset(st.dropped, 0, sizeof(st.dropped));
    const UINT8 *p = sec.data + 8;
    for (UINT l = 0; l < 2; l++) {
        lists[l]->clear();
        // Kept for each list separately: the same event may stand once in the ready list and once
        // in the waiting list.
        bool seen[NEVENT_MAXEVENTS] = {};
        for (UINT i = 0; i < counts[l]; i++, p += sizeof(NEVTITEMIMG)) {
            NEVTITEMIMG img;
            std::memcpy(&img, p, sizeof(img));
            const EVTNUM *num = std::find_if(std::begin(evtnums), std::end(evtnums),
                                             [&](const EVTNUM &e) { return e.id == img.id; });
            const EVTPROC *proc = std::find_if(std::begin(evtprocs), std::end(evtprocs),
                                               [&](const EVTPROC &e) { return e.id == img.proc; });
            // An event with an unknown identifier or callback is left out, and the others keep
            // their order. When its number is known, the loss is also marked in st.dropped.
            if (num == std::end(evtnums) || proc == std::end(evtprocs)) {
                if (num != std::end(evtnums)) {
                    st.dropped[num->num] = true;
                }
                // the checker reads no event: only the loader warns of one it leaves out
                ret |= st.loading ? STATFLAG_WARNING : 0;
                continue;
            }
            // A duplicate refuses the section instead of being skipped, since nothing tells which
            // of the two clocks is the right one. Events left out above don't count as seen.
            if (seen[num->num]) {
                return fail(st, sec, "an event is listed twice");
            }
            seen[num->num] = true;
            lists[l]->push_back({num->num, img.clock, img.flag, proc->proc});
        }
    }
    // Set once both lists are complete; the returns for a malformed section leave it untouched.
    st.events = true;
    return ret;
}

int load_evt(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)sec;
    (void)sf;
    // Works from the lists that check_evt staged and not from the section's bytes, so the check
    // must have run on the same stage before.
    statsave_restoreevents(st);
    return 0;
}

// ---- communication ports ---------------------------------------------------------------

struct COMROW {
    // Points at the global that holds the port, not at the port itself, so that load_com can put a
    // newly created one in its place.
    COMMNG *port;
    UINT device;
};

const COMROW comrows[4] = {
    {&cm_mpu98, COMCREATE_MPU98II},
    {&cm_rs232c, COMCREATE_SERIAL},
    {&cm_smpu98[0], COMCREATE_SMPU98_A},
    {&cm_smpu98[1], COMCREATE_SMPU98_B},
};

int save_com(SFFILEH *sf, const STATROW *row)
{
    // In rows of this kind arg2 is an index into comrows and not a size; the mask keeps it within
    // the four entries.
    const COMMNG cm = *comrows[row->e.arg2 & 3].port;
    if (cm == nullptr) {
        return 0;
    }
    // The port hands over a heap block that belongs to the caller and is released below with
    // std::free. A port that returns none gets no data in the file.
    COMFLAG flag = reinterpret_cast<COMFLAG>(cm->msg(cm, COMMSG_GETFLAG, 0));
    if (flag == nullptr) {
        return 0;
    }
    const int ret = statflag_write(&sf->sfh, flag, flag->size);
    std::free(flag);
    return ret;
}

// The blob says how large it is: exactly the section, header included.
int check_com(STATSTAGE &st, const STATSECTION &sec)
{
    // The size test comes first, so that rd32 finds its four bytes. The blob is later passed on as
    // a bare pointer, which makes its own size field the one thing that tells the receiver where
    // it ends.
    if (sec.hdr.size < sizeof(_COMFLAG) || rd32(sec.data) != sec.hdr.size) {
        return fail(st, sec, "port state size does not fit");
    }
    return 0;
}

int load_com(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    const COMROW &r = comrows[sec.row->e.arg2 & 3];
    // The old port is closed before the new one is opened, as both may need the same host device.
    commng_destroy(*r.port);
    *r.port = commng_create(r.device, FALSE);
    // The message takes an address without const, so the port gets a copy and the staged bytes
    // stay as they were checked. The copy lasts until this function returns.
    std::vector<UINT8> blob(sec.data, sec.data + sec.hdr.size);
    if (*r.port != nullptr) {
        (*r.port)->msg(*r.port, COMMSG_SETFLAG, reinterpret_cast<intptr_t>(blob.data()));
    }
    return 0;
}

// ---- disk images ---------------------------------------------------------------------------

// Checks one stored path on staged bytes, as statflag_checkpath does; a
// path that names no regular file refuses the whole state.
int checkpath(STATSTAGE &st, const STATSECTION &sec, const STATPATH &sp, const char *devname, bool report)
{
    // The path is used as a C string from here on, so a terminator must lie within its field.
    if (std::memchr(sp.path, '\0', sizeof(sp.path)) == nullptr) {
        return fail(st, sec, "an image path has no end");
    }
    // An empty path means that no image was stored, which is no finding.
    if (sp.path[0] == '\0') {
        return 0;
    }
    char line[MAX_PATH + 64];
    const int state = statflag_pathstate(&sp, devname, line, sizeof(line));
    // An unchanged image passes in silence. A path that names no regular file does so too when
    // st.trusted is set; otherwise it is noted and refuses the state below.
    if (state == STATPATH_SAME || (state == STATPATH_NOTFILE && st.trusted)) {
        return 0;
    }
    statsave_note(st, line);
    if (state == STATPATH_NOTFILE) {
        return STATFLAG_FAILURE;
    }
    // What is left is an image that is missing or has changed. It is noted in either case, but
    // report decides whether it counts as a changed disk in the result.
    return report ? STATFLAG_DISKCHG : 0;
}

// The name a stored image is reopened by, in path: only a regular file (the
// path may have changed since the check), and a missing one only when
// missing is set. A relative name becomes absolute, so that the machine
// names the file it opened whatever folder it is used from later.
bool reopenpath(const STATPATH &sp, bool missing, char (&path)[MAX_PATH])
{
    // Returns false for an empty name, so the caller treats it like an image that cannot be
    // opened.
    if (sp.path[0] == '\0') {
        return false;
    }
    // Asked again without a text buffer, since the check has already noted its finding.
    const int state = statflag_pathstate(&sp, "", nullptr, 0);
    if (state == STATPATH_NOTFILE || (state == STATPATH_NOTFOUND && !missing)) {
        return false;
    }
    // Should the absolute name not be available, the stored name is used as it is.
    if (file_abspath(path, sp.path, MAX_PATH) != SUCCESS) {
        file_cpyname(path, sp.path, MAX_PATH);
    }
    return true;
}

int save_fdd(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    int ret = 0;
    for (UINT d = 0; d < 4; d++) {
        // Preset, so that the record holds zeros when the call below leaves them alone.
        UINT32 ftype = 0;
        int ro = 0;
        const char *path = fdd_getfileex(d, &ftype, &ro);
        ret |= statflag_writepath(&sf->sfh, path, ftype, ro);
    }
    return ret;
}

int check_fdd(STATSTAGE &st, const STATSECTION &sec)
{
    // Each of the four drives has a record, also an empty one, which makes the size fixed.
    if (sec.hdr.size != 4 * sizeof(STATPATH)) {
        return fail(st, sec, "size does not fit");
    }
    int ret = 0;
    for (UINT d = 0; d < 4; d++) {
        STATPATH sp;
        std::memcpy(&sp, sec.data + d * sizeof(sp), sizeof(sp));
        char name[16];
        std::snprintf(name, sizeof(name), "FDD%u", d + 1);
        const int r = checkpath(st, sec, sp, name, true);
        // A negative result is a refusal and ends the check at once; other findings are collected
        // over the four drives.
        if (r < 0) {
            return r;
        }
        ret |= r;
    }
    return ret;
}

// Each image is reopened from its path, kind and write protection (the
// file's own read-only mode is kept as well); a drive the file leaves empty,
// or whose image is gone, is emptied.
int load_fdd(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    for (UINT d = 0; d < 4; d++) {
        STATPATH sp;
        std::memcpy(&sp, sec.data + d * sizeof(sp), sizeof(sp));
        // a missing image has had its "not found" line: the drive is not tried
        char path[MAX_PATH];
        // fdd_set is not called when reopenpath fails. Either failure empties the drive, so it
        // doesn't keep the disk it had before the load, and the load itself goes on.
        if (!reopenpath(sp, false, path) || fdd_set(d, path, sp.ftype, sp.readonly) != SUCCESS) {
            fdd_eject(d);
        }
    }
    return 0;
}

// The order of the units in the file: positions 0 to 3 are drives 0 to 3, and positions 4 to 11
// are drives 0x20 to 0x27.
const UINT8 sxsidrives[12] = {0, 1, 2, 3, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27};

int save_sxsi(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    sxsi_allflash();
    UINT8 types[12];
    // The types of the 12 units come first, one byte each, and tell the reader which units have a
    // path behind them. A unit of type SXSIDEV_NC has none.
    for (UINT i = 0; i < 12; i++) {
        types[i] = sxsi_getdevtype(sxsidrives[i]);
    }
    int ret = statflag_write(&sf->sfh, types, sizeof(types));
    for (UINT i = 0; i < 12; i++) {
        if (types[i] != SXSIDEV_NC) {
            // with its date, so that an unchanged image passes the check
            ret |= statflag_writepath(&sf->sfh, sxsi_getfilename(sxsidrives[i]), 0, 0);
        }
    }
    return ret;
}

int check_sxsi(STATSTAGE &st, const STATSECTION &sec)
{
    if (sec.hdr.size < 12) {
        return fail(st, sec, "size does not fit");
    }
    UINT units = 0;
    for (UINT i = 0; i < 12; i++) {
        // The types run up to SXSIDEV_CDROM; a larger value would reach sxsi_setdevtype in
        // load_sxsi.
        if (sec.data[i] > SXSIDEV_CDROM) {
            return fail(st, sec, "unit type out of range");
        }
        units += (sec.data[i] != SXSIDEV_NC) ? 1 : 0;
    }
    // With two units connected the section is 12 + 2 * sizeof(STATPATH) bytes long. This is what
    // keeps p inside the section here and in load_sxsi.
    if (sec.hdr.size != 12 + units * sizeof(STATPATH)) {
        return fail(st, sec, "size does not fit its units");
    }
    int ret = 0;
    const UINT8 *p = sec.data + 12;
    for (UINT i = 0; i < 12; i++) {
        // No path was stored for this unit, so p must stay where it is.
        if (sec.data[i] == SXSIDEV_NC) {
            continue;
        }
        STATPATH sp;
        std::memcpy(&sp, p, sizeof(sp));
        p += sizeof(sp);
        char name[16];
        // Position 0 is named IDE#1, position 4 SCSI0 and position 11 SCSI7.
        if (i < 4) {
            std::snprintf(name, sizeof(name), "IDE#%u", i + 1);
        } else {
            std::snprintf(name, sizeof(name), "SCSI%u", i - 4);
        }
        // a changed CD-ROM is reported but does not count as a changed disk
        const int r = checkpath(st, sec, sp, name, sec.data[i] != SXSIDEV_CDROM);
        if (r < 0) {
            return r;
        }
        ret |= r;
    }
    return ret;
}

int load_sxsi(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    (void)sf;
    const UINT8 *p = sec.data + 12;
    for (UINT i = 0; i < 12; i++) {
        // Set for each unit, also one without a drive in the state, so that a unit the running
        // machine had is taken away.
        sxsi_setdevtype(sxsidrives[i], sec.data[i]);
        if (sec.data[i] != SXSIDEV_NC) {
            STATPATH sp;
            std::memcpy(&sp, p, sizeof(sp));
            // Moved on before the image is opened, so that a failure leaves the paths of the
            // following units in step.
            p += sizeof(sp);
            // a missing CD-ROM is tried, so that its unit forgets the old
            // disc; a hard disk the state brings back is the machine's disk
            // from now on, as if mounted from the menu: a reset keeps it
            char path[MAX_PATH];
            // The conditions stop at the first that fails, so the configured disk changes just for
            // a hard disk that was really opened and whose name differs from the configured one. A
            // failed open doesn't fail the load.
            if (reopenpath(sp, true, path) && sxsi_devopen(sxsidrives[i], path) == SUCCESS &&
                sec.data[i] == SXSIDEV_HDD && std::strcmp(diskdrv_getsxsi(sxsidrives[i]), path) != 0) {
                diskdrv_setsxsi(sxsidrives[i], path);
            }
        }
    }
    return 0;
}

// ---- sound boards -------------------------------------------------------------------------

enum {
    FMC_MUSICGEN = 0x0001,
    // Covers five bits, 0x02 to 0x20, one for each entry of g_opna: 0x02 is the first and 0x20 the
    // fifth.
    FMC_OPNA = 0x003e,
    FMC_AMD98 = 0x0040,
    FMC_PCM86 = 0x0080,
    FMC_CS4231 = 0x0100,
    FMC_OPL3 = 0x0200,
    FMC_SB16 = 0x0400
};

// What a board combination has to save; the boards of this build fit in
// the components it can restore.
constexpr UINT FMC_BUILT =
    FMC_MUSICGEN | FMC_OPNA | FMC_AMD98 | FMC_PCM86 | FMC_CS4231 | FMC_OPL3 | FMC_SB16;

// Turns a board's id into the set of its components: 0x14 gives 0x0082, the first OPNA and the
// PCM86. An id that isn't listed gives 0, as 0x24 does, and its section then holds nothing after
// the head.
UINT fmcomponents(UINT32 id)
{
    static const struct {
        UINT8 id;
        UINT16 set;
    } sets[] = {
        {0x01, 0x0001}, {0x02, 0x0002}, {0x04, 0x0082}, {0x06, 0x0086}, {0x08, 0x0302},
        {0x14, 0x0082}, {0x20, 0x0002}, {0x22, 0x0002}, {0x24, 0x0000}, {0x26, 0x0202},
        {0x30, 0x001e}, {0x32, 0x0202}, {0x40, 0x0006}, {0x41, 0x0600}, {0x42, 0x0782},
        {0x43, 0x0700}, {0x44, 0x0682}, {0x45, 0x0786}, {0x46, 0x0786}, {0x50, 0x00be},
        {0x60, 0x0102}, {0x64, 0x0182}, {0x68, 0x0386}, {0x70, 0x0182}, {0x80, 0x0040},
        {0x82, 0x0202},
    };
    for (const auto &s : sets) {
        if (s.id == id) {
            return s.set;
        }
    }
    return 0;
}

// Tells the two layouts apart. With 255 as the first word, the id is the second and the plain
// records carry their length; otherwise the first word is the id itself. For this reason no board
// may get the id 255.
constexpr UINT32 FMMARK = 255;
// The layout without lengths ends this record just before rateval, so the fields up to there must
// keep their places.
constexpr UINT PCM86OLDSIZE = offsetof(_PCM86, rateval);

int save_fm(SFFILEH *sf, const STATROW *row)
{
    const UINT32 id = (UINT32)g_nSoundID;
    const UINT set = fmcomponents(id);
    // Refused before the first byte is written, as a component without code here would be missing
    // from the file.
    if (set & ~FMC_BUILT) {
        return STATFLAG_FAILURE;
    }
    const UINT32 head[2] = {FMMARK, id};
    int ret = statflag_write(&sf->sfh, head, sizeof(head));
    if (set & FMC_MUSICGEN) {
        // The length goes in front so that a later build with a longer record can still read this
        // one; see readprefixed.
        const UINT32 len = sizeof(g_musicgen);
        ret |= statflag_write(&sf->sfh, &len, sizeof(len));
        ret |= statflag_write(&sf->sfh, &g_musicgen, sizeof(g_musicgen));
    }
    // The components follow each other without a tag. Their order here is the file format, and
    // load_fm has to read them in the same order.
    for (UINT i = 0; i < FMBOARD_OPNA_MAX; i++) {
        if (set & (0x02u << i)) {
            ret |= opna_sfsave(&g_opna[i], &sf->sfh, &row->e);
        }
    }
    if (set & FMC_PCM86) {
        const UINT32 len = sizeof(g_pcm86);
        ret |= statflag_write(&sf->sfh, &len, sizeof(len));
        ret |= statflag_write(&sf->sfh, &g_pcm86, sizeof(g_pcm86));
    }
    if (set & FMC_CS4231) {
        const UINT32 len = sizeof(cs4231);
        ret |= statflag_write(&sf->sfh, &len, sizeof(len));
        ret |= statflag_write(&sf->sfh, &cs4231, sizeof(cs4231));
    }
    if (set & FMC_AMD98) {
        ret |= amd98_sfsave(&sf->sfh);
    }
    if (set & FMC_OPL3) {
        ret |= opl3_sfsave_chips(&sf->sfh);
    }
    if (set & FMC_SB16) {
        const UINT32 len = sizeof(g_sb16);
        ret |= statflag_write(&sf->sfh, &len, sizeof(len));
        ret |= statflag_write(&sf->sfh, &g_sb16, sizeof(g_sb16));
    }
    return ret;
}

int check_fm(STATSTAGE &st, const STATSECTION &sec)
{
    // The first word needs 4 bytes, and with the mark a second one must follow, which makes 8.
    if (sec.hdr.size < 4) {
        return fail(st, sec, "size does not fit");
    }
    UINT32 id = rd32(sec.data);
    if (id == FMMARK) {
        if (sec.hdr.size < 8) {
            return fail(st, sec, "size does not fit");
        }
        id = rd32(sec.data + 4);
    }
    // Just the id is judged here. The lengths and contents of the components are tested by load_fm
    // while it reads, so a damaged section can still fail after this check has passed.
    if (fmcomponents(id) & ~FMC_BUILT) {
        return fail(st, sec, "a sound board of this file is not in this build");
    }
    return 0;
}

// A length-prefixed record: never longer than the record, the rest cleared.
int readprefixed(STFLAGH sfh, void *rec, UINT size)
{
    UINT32 len;
    // A length above the size of the record would write past its end. A smaller one is fine: 60
    // stored bytes in a record of 64 leave the last 4 at zero.
    if (statflag_read(sfh, &len, sizeof(len)) != 0 || len > size) {
        return STATFLAG_FAILURE;
    }
    std::memset(rec, 0, size);
    return statflag_read(sfh, rec, len);
}

int load_fm(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)st;
    // Reads through the section handle from front to back and not from sec.data. A component that
    // stops early would put the next one out of step, so each step below asks for ret to be 0.
    STFLAGH sfh = &sf->sfh;
    UINT32 id;
    if (statflag_read(sfh, &id, sizeof(id)) != 0) {
        return STATFLAG_FAILURE;
    }
    const bool prefixed = (id == FMMARK);
    int ret = 0;
    if (prefixed) {
        ret |= statflag_read(sfh, &id, sizeof(id));
        // The board is set up for the stored id first, as a reset after the reads would undo them.
        // The layout without the mark does not reset here.
        fmboard_reset(&vq7cfg, (SOUNDID)id);
    }
    const UINT set = fmcomponents(id);
    if ((set & FMC_MUSICGEN) && ret == 0) {
        if (prefixed) {
            ret |= readprefixed(sfh, &g_musicgen, sizeof(g_musicgen));
        } else {
            ret |= statflag_read(sfh, &g_musicgen, sizeof(g_musicgen));
        }
        // Comes after the read because it has to work on the restored g_musicgen.
        board14_allkeymake();
    }
    for (UINT i = 0; i < FMBOARD_OPNA_MAX && ret == 0; i++) {
        if (set & (0x02u << i)) {
            ret |= opna_sfload(&g_opna[i], sfh, &sec.row->e);
        }
    }
    if ((set & FMC_PCM86) && ret == 0) {
        if (prefixed) {
            ret |= readprefixed(sfh, &g_pcm86, sizeof(g_pcm86));
        } else {
            // The older record is shorter, so the rest is cleared, and the two clocks are taken
            // over from the fields that held them in that layout.
            std::memset(&g_pcm86, 0, sizeof(g_pcm86));
            ret |= statflag_read(sfh, &g_pcm86, PCM86OLDSIZE);
            g_pcm86.rateval = 0;
            g_pcm86.lastclock = g_pcm86.lastclock_obsolate;
            g_pcm86.stepclock = g_pcm86.stepclock_obsolate;
        }
    }
    if ((set & FMC_CS4231) && ret == 0) {
        if (prefixed) {
            ret |= readprefixed(sfh, &cs4231, sizeof(cs4231));
        } else {
            ret |= statflag_read(sfh, &cs4231, sizeof(cs4231));
        }
    }
    if ((set & FMC_AMD98) && ret == 0) {
        ret |= amd98_sfload(sfh);
    }
    if ((set & FMC_OPL3) && ret == 0) {
        ret |= opl3_sfload_chips(sfh);
    }
    if ((set & FMC_SB16) && ret == 0) {
        // restored only when its channel, line and ring positions are usable
        static SB16 rec;
        if (prefixed) {
            ret |= readprefixed(sfh, &rec, sizeof(rec));
        } else {
            ret |= statflag_read(sfh, &rec, sizeof(rec));
        }
        // Tested in a copy, so a record that doesn't pass leaves g_sb16 as it was.
        if (ret == 0 && !boardsb16_validstate(rec)) {
            ret |= STATFLAG_FAILURE;
        }
        if (ret == 0) {
            // boardsb16_loaded runs after the copy, since it takes no argument and can find the
            // new state just in g_sb16.
            g_sb16 = rec;
            boardsb16_loaded();
        }
    }
    // A warning from one of the components is a failure here as well, because the position of what
    // follows it is no longer certain.
    if (ret != 0) {
        return STATFLAG_FAILURE;
    }
    pcm86gen_update();
    // Bit 0 of soundflags decides, so this must come after the g_pcm86 record has been read.
    fmboard_extenable(g_pcm86.soundflags & 1);
    return 0;
}

// ---- host drive ----------------------------------------------------------------------------

int save_hdrv(SFFILEH *sf, const STATROW *row)
{
    (void)row;
    // Turns each nonzero result into a failure, warnings included.
    return hostdrv_sfsave(&sf->sfh) ? STATFLAG_FAILURE : 0;
}

// Empty while the drive was not mounted, else at least its 12-byte head.
int check_hdrv(STATSTAGE &st, const STATSECTION &sec)
{
    // The tests run from left to right: an empty section passes unread, and the first word, which
    // must be 12, is read after at least 12 bytes are known to be there.
    if (sec.hdr.size != 0 && (sec.hdr.size < 12 || rd32(sec.data) != 12)) {
        return fail(st, sec, "size does not fit");
    }
    return 0;
}

int load_hdrv(STATSTAGE &st, const STATSECTION &sec, SFFILEH *sf)
{
    (void)sec;
    // a drive that cannot come back says why with the other findings
    sf->sfh.err = st.msg;
    // The length goes with the buffer set above; both belong to the stage, so the text outlasts
    // this section's handle.
    sf->sfh.errlen = static_cast<SINT32>(st.msgsize);
    return hostdrv_sfload(&sf->sfh) ? STATFLAG_FAILURE : 0;
}

// ---- the end mark: the container writes its header ---------------------------------------

int save_none(SFFILEH *sf, const STATROW *row)
{
    (void)sf;
    (void)row;
    // Fills the slot in the table below. writeall handles the end mark itself and goes on to the
    // next row before it would look up a save function.
    return 0;
}

}  // namespace

// Indexed by the type of a row after masking with STATFLAG_MASK, so the entries must stand in the
// order of the STATFLAG values; a new kind belongs at its own number. The end mark has no check or
// load function, and its entry must not be called for either.
const STATKIND statsave_kinds[STATFLAG_SXSI + 1] = {
    {save_bin, check_bin, load_bin},        // STATFLAG_BIN
    {save_none, nullptr, nullptr},          // STATFLAG_TERM: the container's
    {save_com, check_com, load_com},        // STATFLAG_COM
    {save_dma, check_dma, load_dma},        // STATFLAG_DMA
    {save_egc, check_egc, load_egc},        // STATFLAG_EGC
    {save_epson, check_epson, load_epson},  // STATFLAG_EPSON
    {save_evt, check_evt, load_evt},        // STATFLAG_EVT
    {save_ext, check_ext, load_ext},        // STATFLAG_EXT
    {save_fdd, check_fdd, load_fdd},        // STATFLAG_FDD
    {save_fm, check_fm, load_fm},           // STATFLAG_FM
    {save_gij, check_gij, load_gij},        // STATFLAG_GIJ
    {save_hdrv, check_hdrv, load_hdrv},     // STATFLAG_HDRV
    {save_mem, check_mem, load_mem},        // STATFLAG_MEM
    {save_bms, check_bms, load_bms},        // STATFLAG_BMS
    {save_sxsi, check_sxsi, load_sxsi},     // STATFLAG_SXSI
};
