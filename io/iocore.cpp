// Port dispatcher.
#include "io/iocore.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cpucore.h"
#include "pccore.h"
#include "io/artic.h"
#include "io/dipsw.h"
#include "io/egc.h"
#include "cbus/ideio.h"
#include "sound/cs4231.h"
#include "cbus/cs4231io.h"
#include "cbus/smpu98.h"
#include "network/lgy98.h"
#include "wab/cirrus_vga_extern.h"
#if !defined(VQ7_I286)
#include "io/pci/pcidev.h"
#endif

// Routes the CPU's port accesses to device handlers. The high byte of a port selects a page
// through iocore.base and the low byte a handler in that page. iocore_create comes first and fills
// ioterminate, then iocore_build makes the two shared pages, and after that devices attach.
// Attaching a single port copies a shared page first, so other high bytes keep theirs. A 16-bit
// access tries the devices with word ports, then the rule in ioterminate, and is otherwise split
// into two byte accesses.
UINT8 ioterminate[256];

namespace {

// Owner of every page; base[] only points into it.
std::vector<std::unique_ptr<_IOFUNC>> s_pages;

void page_setdefault(_IOFUNC *page);

// Serves every port before the first build.
_IOFUNC s_nopage;

// Builds a core whose 256 pages all lead to s_nopage, so an access before iocore_build finds the
// default handlers instead of a null pointer.
_IOCORE make_iocore(void)
{
    page_setdefault(&s_nopage);
    _IOCORE io;
    std::memset(&io, 0, sizeof(io));
    for (auto &b : io.base) {
        b = &s_nopage;
    }
    return io;
}

const UINT8 word_term[] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x0b, 0x0d, 0x0f, 0x15,
                           0x19, 0x1f, 0x21, 0x23, 0x25, 0x27, 0x29, 0xf2, 0xf6};
const UINT8 active_term[] = {0xd0, 0xd2, 0xd4, 0xd6, 0xd8, 0xdc, 0xde};
const UINT8 plus_term[] = {0x30, 0x32, 0x34, 0x36, 0x40, 0x42, 0x44,
                           0x46, 0x71, 0x75, 0x79, 0xad, 0xaf};
const UINT8 minus_term[] = {0x60, 0x62, 0x64, 0x68, 0x6a, 0x6c, 0x70, 0x72, 0x74,
                            0x76, 0x7a, 0x7c, 0xa0, 0xa2, 0xa4, 0xa6, 0xa8, 0xac};
const UINT8 ext08_term[] = {0x20, 0x22, 0x24, 0x26};

// The order must match the TERM_ values below, because iocore_create stores the table index plus
// one.
const TERMTBL termtbl[] = {
    {word_term, NELEMENTS(word_term)},
    {active_term, NELEMENTS(active_term)},
    {plus_term, NELEMENTS(plus_term)},
    {minus_term, NELEMENTS(minus_term)},
    {ext08_term, NELEMENTS(ext08_term)},
};

enum { TERM_WORD = 1, TERM_ACTIVE, TERM_PLUS, TERM_MINUS, TERM_EXT08 };

}  // namespace

_IOCORE iocore = make_iocore();

namespace {

void page_setdefault(_IOFUNC *page)
{
    for (int i = 0; i < 256; i++) {
        page->ioout[i] = defout8;
        page->ioinp[i] = definp8;
    }
    page->type = 0;
    page->port = 0;
}

// Adds a copy of src to s_pages, which owns it until iocore_destroy. The returned pointer survives
// growth of the vector, since the vector holds pointers and not the pages. Returns null when
// memory runs out.
IOFUNC page_new(const _IOFUNC *src)
{
    std::unique_ptr<_IOFUNC> page(new (std::nothrow) _IOFUNC);
    if (!page) {
        return nullptr;
    }
    *page = *src;
    try {
        s_pages.push_back(std::move(page));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return s_pages.back().get();
}

// The page of a port's high byte, made private (with the given type bit) when it is not.
IOFUNC page_private(UINT high, UINT typebit, UINT keepif)
{
    IOFUNC page = iocore.base[high];
    // keepif names the type bits that mark a page as private already. An EXT attach passes just
    // EXT, so a sound page is copied once more, while a sound attach accepts both kinds.
    if (page->type & keepif) {
        return page;
    }
    IOFUNC copy = page_new(page);
    if (copy == nullptr) {
        return nullptr;
    }
    // The bits of the source page stay set, so a copy of a system page still receives later system
    // attaches.
    copy->type |= typebit;
    copy->port = high << 8;
    iocore.base[high] = copy;
    return copy;
}

// Installs handlers on the low bytes i with (i & mask) == port, in all pages or just those with a
// needtype bit. Port 0xa0 with mask 0xf1 matches a0, a2 and so on up to ae. Private pages are
// reached too, as the loop runs over s_pages and not over iocore.base.
template <typename FN>
void attach_pages(UINT port, UINT mask, const FN *func, UINT funcs, UINT needtype,
                  FN (_IOFUNC::*table)[256])
{
    if (func == nullptr || funcs == 0) {
        return;
    }
    port &= 0xff;
    mask &= 0xff;
    for (auto &page : s_pages) {
        if (needtype && !(page->type & needtype)) {
            continue;
        }
        UINT idx = 0;
        for (UINT i = 0; i < 256; i++) {
            if ((i & mask) == port) {
                // A null entry skips its port and leaves the handler there in place, but still
                // uses up a position.
                if (func[idx] != nullptr) {
                    (page.get()->*table)[i] = func[idx];
                }
                // Starts the list again after its last entry; this works only when funcs is a
                // power of two.
                idx = (idx + 1) & (funcs - 1);
            }
        }
    }
}

inline IOFUNC page_of(UINT port)
{
    return iocore.base[(port >> 8) & 0xff];
}

inline void out8(UINT port, UINT8 dat)
{
    page_of(port)->ioout[port & 0xff](port, dat);
}

inline UINT8 inp8(UINT port)
{
    return page_of(port)->ioinp[port & 0xff](port);
}

// A wide access as bytes to the tables, low byte first (iocore.splitwide).
void out_bytes(UINT port, UINT32 dat, UINT bytes)
{
    for (UINT i = 0; i < bytes; i++) {
        // A port past 0xffff wraps to 0.
        out8((port + i) & 0xffff, (UINT8)(dat >> (8 * i)));
    }
}

UINT32 inp_bytes(UINT port, UINT bytes)
{
    UINT32 r = 0;
    for (UINT i = 0; i < bytes; i++) {
        r |= (UINT32)inp8((port + i) & 0xffff) << (8 * i);
    }
    return r;
}

inline bool wab_claims(UINT port)
{
    // Drops the two low bits, so type 0x101 belongs to family 0x100.
    const UINT family = vq7clvga.gd54xxtype & 0xfffc;
    return vq7clvga.enabled && cirrusvga_opaque != nullptr && (family == 0x100 || family == 0x200) &&
           pc98_cirrus_isWABport(port);
}

inline bool wab_window3(UINT port)
{
    // Types up to 0xff cannot be in the families of wab_claims, so the two tests never both accept
    // a port.
    return vq7clvga.enabled && cirrusvga_opaque != nullptr && vq7clvga.gd54xxtype <= 0xff &&
           port == 0x0c44;
}

inline bool smpu98_has(UINT port)
{
    // The upper bound also keeps the index into the 16-bit handler tables within 0 to 15.
    return smpu98.enable && port >= smpu98.port && port < (UINT)smpu98.port + 16;
}

}  // namespace

// ---- default handlers ------------------------------------------------------

void defout8(UINT port, UINT8 dat)
{
    // The CS4231's port bases are looked up at each access, so a base that moves needs no new
    // attach. These checks are reached only when no other handler sits on the port.
    if (cs4231.enable) {
        const UINT base0 = cs4231.port[0];
        if (port >= base0 && port <= base0 + 7) {
            cs4231io0_w8(port, dat);
            return;
        }
        const UINT base5 = cs4231.port[5];
        if (port == base5 || port == base5 + 1) {
            cs4231io5_w8(port, dat);
            return;
        }
    }
    // Bits 8-11 are ignored: 0x801e, 0x811e and so on up to 0x8f1e all match.
    if ((port & 0xf0ff) == 0x801e) {
        dipsw_w8(port, dat);
    }
}

UINT8 definp8(UINT port)
{
    if (cs4231.enable) {
        const UINT base0 = cs4231.port[0];
        if (port >= base0 && port <= base0 + 7) {
            return cs4231io0_r8(port);
        }
        const UINT base5 = cs4231.port[5];
        if (port == base5 || port == base5 + 1) {
            return cs4231io5_r8(port);
        }
    }
    if ((port & 0xf0ff) == 0x801e) {
        return dipsw_r8(port);
    }
    // A port nobody answers reads as all ones.
    return 0xff;
}

// ---- start and wiring ------------------------------------------------------

void iocore_create(void)
{
    s_pages.clear();
    iocore = make_iocore();
    std::memset(ioterminate, 0, sizeof(ioterminate));
    for (UINT i = 0; i < NELEMENTS(termtbl); i++) {
        for (UINT j = 0; j < termtbl[i].items; j++) {
            // Zero is left to mean that the low byte has no rule.
            ioterminate[termtbl[i].item[j]] = (UINT8)(i + 1);
        }
    }
}

void iocore_destroy(void)
{
    // base must be turned away from the pages before they are freed, or it would be left pointing
    // at released memory.
    for (auto &b : iocore.base) {
        b = &s_nopage;
    }
    s_pages.clear();
}

int iocore_build(void)
{
    // Drops all earlier pages together with their handlers, so devices have to attach after this
    // call.
    iocore_destroy();
    _IOFUNC proto;
    page_setdefault(&proto);
    IOFUNC cmn = page_new(&proto);
    // Set after cmn was copied, so only sys carries the system bit.
    proto.type = IOFUNC_SYS;
    IOFUNC sys = page_new(&proto);
    if (cmn == nullptr || sys == nullptr) {
        iocore_destroy();
        return FAILURE;
    }
    // A high byte is a system page when it has none of these bits. With sysiomsk 0 the mask is
    // 0x0c, so 0x00-0x03 and 0x10-0x13 are system and 0x04 is not; with 0xff00 only high byte 0
    // remains.
    const UINT mask = ((UINT)vq7cfg.sysiomsk >> 8) | 0x0c;
    for (UINT h = 0; h < 256; h++) {
        iocore.base[h] = ((h & mask) == 0) ? sys : cmn;
    }
    return SUCCESS;
}

void iocore_cbreset(const IORESETFN *table, UINT count, const VQ7CFG *cfg)
{
    // Runs in table order, so an entry can count on those before it having been reset.
    for (UINT i = 0; i < count; i++) {
        table[i](cfg);
    }
}

void iocore_cbbind(const IOCBFN *table, UINT count)
{
    for (UINT i = 0; i < count; i++) {
        table[i]();
    }
}

// ---- attaching -------------------------------------------------------------

int iocore_attachout(UINT port, IOOUT func)
{
    // IOFUNC_EXT both marks the copy and recognises it, so further attaches to the same high byte
    // reuse that page.
    IOFUNC page = page_private((port >> 8) & 0xff, IOFUNC_EXT, IOFUNC_EXT);
    if (page == nullptr) {
        return FAILURE;
    }
    // A null handler still makes the page private but leaves the port as it was.
    if (func != nullptr) {
        page->ioout[port & 0xff] = func;
    }
    return SUCCESS;
}

int iocore_attachinp(UINT port, IOINP func)
{
    IOFUNC page = page_private((port >> 8) & 0xff, IOFUNC_EXT, IOFUNC_EXT);
    if (page == nullptr) {
        return FAILURE;
    }
    if (func != nullptr) {
        page->ioinp[port & 0xff] = func;
    }
    return SUCCESS;
}

int iocore_detachout(UINT port)
{
    // Puts in the default handler; a shared handler that the port had before the attach does not
    // come back.
    return iocore_attachout(port, defout8);
}

int iocore_detachinp(UINT port)
{
    return iocore_attachinp(port, definp8);
}

int iocore_attachcmnoutex(UINT port, UINT mask, const IOOUT *func, UINT funcs)
{
    // Reaches the pages that exist now; private pages made later inherit the handlers through the
    // copy.
    attach_pages(port, mask, func, funcs, 0u, &_IOFUNC::ioout);
    return SUCCESS;
}

int iocore_attachcmninpex(UINT port, UINT mask, const IOINP *func, UINT funcs)
{
    attach_pages(port, mask, func, funcs, 0u, &_IOFUNC::ioinp);
    return SUCCESS;
}

int iocore_attachsysoutex(UINT port, UINT mask, const IOOUT *func, UINT funcs)
{
    // Covers the shared system page and the private copies made from it.
    attach_pages(port, mask, func, funcs, (UINT)IOFUNC_SYS, &_IOFUNC::ioout);
    return SUCCESS;
}

int iocore_attachsysinpex(UINT port, UINT mask, const IOINP *func, UINT funcs)
{
    attach_pages(port, mask, func, funcs, (UINT)IOFUNC_SYS, &_IOFUNC::ioinp);
    return SUCCESS;
}

namespace {

template <typename FN>
int attach_snd(UINT port, FN func, FN (_IOFUNC::*table)[256])
{
    int r = SUCCESS;
    for (UINT k = 0; k < 16; k++) {
        // Keeps bits 8-11 of the port and runs bits 12-15 through all values, so 0x0188 is also
        // attached at 0x1188, 0x2188 and up to 0xf188.
        const UINT high = (((port >> 8) & 0x0f) + (k << 4)) & 0xff;
        IOFUNC page = page_private(high, IOFUNC_SND, IOFUNC_SND | IOFUNC_EXT);
        if (page == nullptr) {
            // Goes on with the other pages, so FAILURE can mean that part of the 16 ports is
            // attached.
            r = FAILURE;
            continue;
        }
        (page->*table)[port & 0xff] = func;
    }
    return r;
}

}  // namespace

int iocore_attachsndout(UINT port, IOOUT func)
{
    // Unlike iocore_attachout, a null handler here resets the port to the default.
    return attach_snd(port, func ? func : (IOOUT)defout8, &_IOFUNC::ioout);
}

int iocore_attachsndinp(UINT port, IOINP func)
{
    return attach_snd(port, func ? func : (IOINP)definp8, &_IOFUNC::ioinp);
}

int iocore_detachsndout(UINT port)
{
    return attach_snd(port, (IOOUT)defout8, &_IOFUNC::ioout);
}

int iocore_detachsndinp(UINT port)
{
    return attach_snd(port, (IOINP)definp8, &_IOFUNC::ioinp);
}

// ---- access ----------------------------------------------------------------

void iocore_out8(UINT port, UINT dat)
{
    // The bus time is charged before the handler runs, so a handler that looks at the remaining
    // clocks sees it already spent.
    CPU_REMAINCLOCK -= iocore.busclock;
    port &= 0xffff;
    out8(port, (UINT8)dat);
}

UINT8 iocore_inp8(UINT port)
{
    CPU_REMAINCLOCK -= iocore.busclock;
    port &= 0xffff;
    return inp8(port);
}

void iocore_out16(UINT port, UINT dat)
{
    CPU_REMAINCLOCK -= iocore.busclock;
    port &= 0xffff;
    dat &= 0xffff;
    // With splitwide set, the word devices and the ioterminate rules below are all bypassed.
    if (iocore.splitwide) {
        out_bytes(port, dat, 2);
        return;
    }
#if !defined(VQ7_I286)
    if ((port & 0xfffc) == 0x0cfc) {
        pcidev_w16_0xcfc(port, (UINT16)dat);
        return;
    }
#endif
    if (lgy98cfg.enabled && port == (UINT)lgy98cfg.baseaddr + 0x200) {
        lgy98_ob200_16(port, (UINT16)dat);
        return;
    }
    if (smpu98_has(port) && smpu98_io16outfunc[port - smpu98.port] != nullptr) {
        smpu98_io16outfunc[port - smpu98.port](port, (UINT16)dat);
        return;
    }
    if (wab_claims(port)) {
        cirrusvga_ioport_write_wrap16(port, (UINT16)dat);
        return;
    }
    if (wab_window3(port)) {
        // 0xffff gives address 0; other values become the upper 16 bits of the address.
        pc98_cirrus_vga_setVRAMWindowAddr3((dat == 0xffff) ? 0 : (dat << 16));
        return;
    }
    // Matches the even ports 0x04a0 to 0x04ae.
    if ((port & 0xfff1) == 0x04a0) {
        egc_w16(port, (UINT16)dat);
        return;
    }
    if (port == 0x0640 && (pccore.hddif & PCHDD_IDE)) {
        ideio_w16(port, (UINT16)dat);
        return;
    }
    // The rules hold only where bits 10 and 11 of the port are clear, so 0x0060 is covered and
    // 0x0460 is not.
    if ((port & 0x0c00) == 0) {
        const UINT8 term = ioterminate[port & 0xff];
        // The write is dropped without reaching a handler.
        if (term == TERM_WORD) {
            return;
        }
        // The other rules pass on the low byte and discard the high one, so the port above is not
        // touched.
        if (term != 0) {
            out8(port, (UINT8)dat);
            return;
        }
    }
    out8(port, (UINT8)dat);
    // The low byte goes out first, and the second port wraps from 0xffff to 0.
    out8((port + 1) & 0xffff, (UINT8)(dat >> 8));
}

UINT16 iocore_inp16(UINT port)
{
    CPU_REMAINCLOCK -= iocore.busclock;
    port &= 0xffff;
    if (iocore.splitwide) {
        return (UINT16)inp_bytes(port, 2);
    }
#if !defined(VQ7_I286)
    if ((port & 0xfffc) == 0x0cfc) {
        return pcidev_r16_0xcfc(port);
    }
#endif
    if (lgy98cfg.enabled && port == (UINT)lgy98cfg.baseaddr + 0x200) {
        return lgy98_ib200_16(port);
    }
    if (smpu98_has(port) && smpu98_io16inpfunc[port - smpu98.port] != nullptr) {
        return smpu98_io16inpfunc[port - smpu98.port](port);
    }
    if (wab_claims(port)) {
        return cirrusvga_ioport_read_wrap16(port);
    }
    if (wab_window3(port)) {
        return (UINT16)(vq7clvga.VRAMWindowAddr3 >> 16);
    }
    if ((port & 0xfffc) == 0x005c) {
        return artic_r16(port);
    }
    if (port == 0x0640 && (pccore.hddif & PCHDD_IDE)) {
        return ideio_r16(port);
    }
    if ((port & 0x0c00) == 0) {
        switch (ioterminate[port & 0xff]) {
            case TERM_WORD:
                // A fixed word; no handler is called.
                return 0x2588;
            case TERM_ACTIVE:
                // The high byte is whatever AH holds at the moment of the read.
                return (UINT16)(inp8(port) | ((UINT)CPU_AH << 8));
            case TERM_PLUS:
                return (UINT16)(inp8(port) | 0xff00);
            case TERM_MINUS:
                // The high byte reads as zero, where TERM_PLUS gives 0xff.
                return inp8(port);
            case TERM_EXT08:
                return (UINT16)(inp8(port) | 0x0800);
            default:
                break;
        }
    }
    // Separate statements fix the order, low port first, which matters where a read changes a
    // device's state.
    const UINT lo = inp8(port);
    const UINT hi = inp8((port + 1) & 0xffff);
    return (UINT16)(lo | (hi << 8));
}

void iocore_out32(UINT port, UINT32 dat)
{
    CPU_REMAINCLOCK -= iocore.busclock;
    port &= 0xffff;
    if (iocore.splitwide) {
        out_bytes(port, dat, 4);
        return;
    }
#if !defined(VQ7_I286)
    // Clearing bit 2 in the mask accepts both 0x0cf8 and 0x0cfc.
    if ((port & 0xfffb) == 0x0cf8) {
        pcidev_w32(port, dat);
        return;
    }
#endif
    if (wab_claims(port)) {
        cirrusvga_ioport_write_wrap32(port, dat);
        return;
    }
    // Both halves go through the full word dispatch, so each may reach a different device, and
    // each charges the bus time again.
    iocore_out16(port, dat & 0xffff);
    iocore_out16((port + 2) & 0xffff, dat >> 16);
}

UINT32 iocore_inp32(UINT port)
{
    CPU_REMAINCLOCK -= iocore.busclock;
    port &= 0xffff;
    if (iocore.splitwide) {
        return inp_bytes(port, 4);
    }
#if !defined(VQ7_I286)
    if ((port & 0xfffb) == 0x0cf8) {
        return pcidev_r32(port);
    }
#endif
    if (wab_claims(port)) {
        return cirrusvga_ioport_read_wrap32(port);
    }
    // The low word is read first, and the port of the high word wraps at 0xffff.
    const UINT32 lo = iocore_inp16(port);
    const UINT32 hi = iocore_inp16((port + 2) & 0xffff);
    return lo | (hi << 16);
}
