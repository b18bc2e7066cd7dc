// The section table, in file order, and the range checks of raw records.
#include "statsave_table.h"

#include <cstring>
#include <memory>

#include "calendar.h"
#include "cpucore.h"
#include "keystat.h"
#include "pccore.h"
#include "bios/biosioemu.h"
#include "cbus/mpu98ii.h"
#include "cbus/pc9861k.h"
#include "cbus/smpu98.h"
#include "cbus/ideio.h"
#include "cbus/scsiio.h"
#include "io/artic.h"
#include "io/cgrom.h"
#include "io/crtc.h"
#include "io/dmac.h"
#include "io/egc.h"
#include "io/emsio.h"
#include "io/fdc.h"
#include "io/gdc.h"
#include "io/mouseif.h"
#include "io/necio.h"
#include "io/nmiio.h"
#include "io/pic.h"
#include "io/pit.h"
#include "io/serial.h"
#include "io/sysport.h"
#include "io/upd4990.h"
#include "io/vq7sysp.h"
#include "network/lgy98.h"
#include "sound/beep.h"
#include "vram/maketext.h"
#include "vram/palettes.h"
#include "vram/vram.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#if !defined(VQ7_I286)
#include "statsave_pci.h"
#include "cpu386/ia32/paging.h"
#include "io/pci/pcidev.h"
#include "io/pegc.h"
#endif

namespace {

// Lists every section of the save-state file as a row tying a name to live emulator storage, and
// tests raw records before their fields can be used as indexes or counts. A row's check receives
// plain bytes; staged() copies them into a local object of the record's type, since a byte pointer
// promises no alignment, and the live global is left alone. The check then compares the fields
// with the sizes of the arrays they address, or asks the owning module. statsave_findrow() leads
// from a section name to its row.
template <typename T>
T staged(const UINT8 *rec)
{
    T r;
    std::memcpy(&r, rec, sizeof(r));
    return r;
}

#if !defined(VQ7_I286)
// The segment register an instruction's operand uses is kept as an index,
// all ones while none is chosen.
bool segindex(const CPU_INST &i)
{
    // A valid index passes whatever seg_used holds, but all ones passes only while seg_used is
    // zero: seg_used = 1 with 0xffffffff is refused.
    return i.seg_base < CPU_SEGREG_NUM || (!i.seg_used && i.seg_base == 0xffffffff);
}

// Both the current instruction state and the default one must pass, as each carries its own
// segment index.
bool check_cpu(const UINT8 *rec)
{
    const I386STAT s = staged<I386STAT>(rec);
    return segindex(s.cpu_inst) && segindex(s.cpu_inst_default);
}
#endif

bool check_gdc(const UINT8 *rec)
{
    const _GDC g = staged<_GDC>(rec);
    // These are counts, not indexes, so a full FIFO, where cnt equals the array size, is still
    // valid.
    return g.m.cnt <= NELEMENTS(g.m.fifo) && g.s.cnt <= NELEMENTS(g.s.fifo);
}

bool check_pic(const UINT8 *rec)
{
    const _PIC p = staged<_PIC>(rec);
    for (const _PICITEM &i : p.pi) {
        // writeicw is an index into icw, so unlike a count it may not equal the array size. One
        // bad item rejects the whole record.
        if (i.writeicw >= NELEMENTS(i.icw)) {
            return false;
        }
    }
    return true;
}

bool check_sysp(const UINT8 *rec)
{
    const _VQ7SYSP s = staged<_VQ7SYSP>(rec);
    // The positions are signed, so a negative value has to be refused as well as one past the end.
    // The sizes are cast to keep the comparison signed.
    return s.strpos >= 0 && s.strpos < (SINT32)sizeof(s.substr) && s.outpos >= 0 &&
           s.outpos < (SINT32)sizeof(s.outstr);
}

bool check_upd4990(const UINT8 *rec)
{
    const _UPD4990 u = staged<_UPD4990>(rec);
    // pos counts bits, not bytes: if reg holds 8 bytes, 0 to 63 pass and 64 fails.
    return u.pos < sizeof(u.reg) * 8;
}

bool check_biosioemu(const UINT8 *rec)
{
    return staged<BIOSIOEMU>(rec).count <= BIOSIOEMU_DATA_MAX;
}

// The MIDI and RS-232C boards know which of their fields index or count.
bool check_mpu98(const UINT8 *rec)
{
    return mpu98ii_validstate(staged<_MPU98II>(rec));
}

bool check_smpu98(const UINT8 *rec)
{
    return smpu98_validstate(staged<_SMPU98>(rec));
}

bool check_pc9861k(const UINT8 *rec)
{
    return pc9861k_validstate(staged<_PC9861K>(rec));
}

bool check_lgy98(const UINT8 *rec)
{
    // too large for the stack
    auto r = std::make_unique<LGY98>();
    // This is staged() done on the heap. It reads sizeof(LGY98) bytes, so the row must describe a
    // record of at least that size.
    std::memcpy(r.get(), rec, sizeof(LGY98));
    return lgy98_validstate(*r);
}

bool check_lgy98cfg(const UINT8 *rec)
{
    return lgy98_validcfg(staged<LGY98CFG>(rec));
}

#if !defined(VQ7_I286)
// Both builds define the same three names, so the table needs one CPU row without a conditional.
// Only the s part of the core is stored, and the section is called CPU286 in either build.
constexpr UINT CPUSIZE = sizeof(i386core.s);
void *const CPUREC = &i386core.s;
const STATRAWCHECK CPUCHECK = check_cpu;
#else
constexpr UINT CPUSIZE = sizeof(i286core.s);
void *const CPUREC = &i286core.s;
const STATRAWCHECK CPUCHECK = nullptr;
#endif

// Address and size come from the same expression, so rec must be the object itself; a pointer
// would store only the pointer's size. Rows with a pointer, another size or an extra flag are
// therefore written out in full.
#define BIN(name, rec) {{name, 0, STATFLAG_BIN, &(rec), sizeof(rec)}, nullptr, nullptr, nullptr}
// The compiler can't tie fn to rec, because the check only sees bytes. The type fn stages must be
// the type of rec.
#define BINCHK(name, rec, fn) {{name, 0, STATFLAG_BIN, &(rec), sizeof(rec)}, fn, nullptr, nullptr}
// a module this build has not got: nothing is written, a stored section is skipped
#define INERT(name, kind, size) {{name, 0, kind, nullptr, size}, nullptr, nullptr, nullptr}
// What size means depends on the kind: MEMORY passes 0x130000, while the four STATFLAG_COM rows
// pass 0 to 3 to tell themselves apart.
#define TYPED(name, kind, size) {{name, 0, kind, nullptr, size}, nullptr, nullptr, nullptr}

}  // namespace

// Names must differ within the bytes that statsave_findrow() compares. RS232C and RS232CFIFO do,
// at the seventh character.
const STATROW statsave_rows[] = {
    {{"PCCORE", 0, STATFLAG_BIN | STATFLAG_BWD_COMPATIBLE, &pccore, sizeof(pccore)}, nullptr, nullptr, nullptr},
    {{"CPU286", 0, STATFLAG_BIN, CPUREC, CPUSIZE}, CPUCHECK, nullptr, nullptr},
#if !defined(VQ7_I286)
    BIN("CPUID", i386cpuid),
    BIN("CPUMSR", i386msr),
    // a translation the guest changed in its tables without a flush lives
    // on in the TLB alone
    BIN("CPUTLB", tlb),
#endif
    TYPED("MEMORY", STATFLAG_MEM, 0x130000),
    TYPED("EXTMEM", STATFLAG_EXT, 0),
#if !defined(VQ7_I286)
    BIN("VRAMEX", vramex),
#endif
    BIN("ARTIC", artic),
    BIN("CGROM", cgrom),
    BIN("CGWINDOW", cgwindow),
    BIN("CRTC", grcg),
    BIN("CRTC2", crtc),
    TYPED("DMAC", STATFLAG_DMA, 348),
    TYPED("EGC", STATFLAG_EGC, sizeof(egc)),
    TYPED("EPSON", STATFLAG_EPSON, 0),
    BIN("FDC", fdc),
    BIN("EMSIO", emsio),
    BINCHK("GDC1", gdc, check_gdc),
    BIN("GDC2", gdcs),
    BIN("PIT", pit),
    BIN("MOUSE", mouseif),
    BIN("NECIO", necio),
    BIN("NMIIO", nmiio),
    BINCHK("VQ7SYSPORT", vq7sysp, check_sysp),
    BINCHK("PIC", pic, check_pic),
    BIN("RS232C", rs232c),
    BIN("RS232CFIFO", rs232cfifo),
    BIN("SYSTEMPORT", sysport),
    BINCHK("uPD4990", uPD4990, check_upd4990),
    BIN("uPD4990HRT", uPD4990HRT),
#if !defined(VQ7_I286)
    {{"PCI", 0, STATFLAG_BIN, &pcidev, STATPCI_SIZE}, statpci_check, statpci_pack, statpci_unpack},
#endif
    BIN("VRAMCTRL", vramop),
    BIN("TEXTRAM", tramflag),
    TYPED("GAIJI", STATFLAG_GIJ, 8192),
    TYPED("EVENT", STATFLAG_EVT, 0),
    BIN("CALENDAR", cal),
    BIN("KEYSTAT", keyctrl),
    BIN("PALEVENT", palevent),
    BINCHK("MPU98II", mpu98, check_mpu98),
    BINCHK("SMPU98", smpu98, check_smpu98),
    TYPED("CMMPU98", STATFLAG_COM, 0),
    TYPED("CMRS232C", STATFLAG_COM, 1),
    TYPED("CMSMPUA", STATFLAG_COM, 2),
    TYPED("CMSMPUB", STATFLAG_COM, 3),
    TYPED("FDD", STATFLAG_FDD, 0),
    TYPED("SXSI", STATFLAG_SXSI, 0),
    TYPED("FMBOARD", STATFLAG_FM, 0),
    BIN("BEEP", g_beep),
    {{"IDE", 0, STATFLAG_BIN | STATFLAG_BWD_COMPATIBLE, &ideio, sizeof(ideio)}, nullptr, nullptr, nullptr},
    BIN("SCSI", scsiio),
    BINCHK("PC9861K", pc9861k, check_pc9861k),
    BINCHK("LGY98", lgy98, check_lgy98),
    BINCHK("LGY98CFG", lgy98cfg, check_lgy98cfg),
    BIN("WAB", vq7wab),
    BIN("WABCFG", vq7wabcfg),
    {{"VQ7CLVGA", 0, STATFLAG_BIN | STATFLAG_BWD_COMPATIBLE, &vq7clvga, sizeof(vq7clvga)}, nullptr, nullptr, nullptr},
    {{"CLVGA", 0, STATFLAG_BIN, cirrusvga_statsavebuf, CIRRUSVGA_STATSAVE_SIZE}, nullptr, nullptr, nullptr},
    INERT("HOSTDRV", STATFLAG_HDRV, 0),
    BINCHK("BIOSIOEMU", biosioemu, check_biosioemu),
#if !defined(VQ7_I286)
    BIN("PEGC", pegc),
#endif
    {{"TERMINATE", 0, STATFLAG_TERM, nullptr, 0}, nullptr, nullptr, nullptr},
};
// The count includes the TERMINATE row. Users of the header need it because the array is declared
// there without a size.
const UINT statsave_rowcount = NELEMENTS(statsave_rows);

#if !defined(VQ7_I286)
// A row added or removed must be matched here. The six rows under the conditionals (CPUID, CPUMSR,
// CPUTLB, VRAMEX, PCI and PEGC) make up the difference from 56.
static_assert(NELEMENTS(statsave_rows) == 62);
#else
static_assert(NELEMENTS(statsave_rows) == 56);
#endif

// A caller can resume a search by passing a later from; a value at or past the row count gives
// null.
const STATROW *statsave_findrow(const char *index, UINT from)
{
    for (UINT i = from; i < statsave_rowcount; i++) {
        // The bounded compare allows a name that fills the field, such as VQ7SYSPORT, to have no
        // terminator.
        if (std::strncmp(statsave_rows[i].e.index, index, sizeof(VQ7FENT::index)) == 0) {
            return &statsave_rows[i];
        }
    }
    return nullptr;
}
