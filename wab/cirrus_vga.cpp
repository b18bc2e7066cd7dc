// GD54xx accelerator boards: model table, life cycle, port groups and the
// PC-98 control ports of the built-in graphics and the add-on boards.
#include "wab/cirrus_vga_extern.h"

#include <cstring>
#include <initializer_list>

#include "io/iocore.h"
#include "pccore.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

#if !defined(VQ7_I286)
#include "io/pci/pcidev.h"
#else
// The IA-32 program keeps these with its memory bus.
VQ7CLVGA vq7clvga;
void *cirrusvga_opaque;
UINT8 cirrusvga_wab_46e8;
#endif

// Owned here: pc98_cirrus_vga_init allocates CIRRUS_VRAM_BUFFER bytes and pc98_cirrus_vga_shutdown
// frees them, while cirrusvga.vram_ptr is a second pointer to the same block.
UINT8 *vramptr;
UINT32 cirrusvga_wab_40e1 = 0x7b;
UINT32 cirrusvga_wab_42e1;
UINT32 cirrusvga_wab_51e1 = 0xc2;
UINT32 cirrusvga_wab_59e1 = 0x06;
UINT32 cirrusvga_wab_5be1 = 0xf7;
UINT8 cirrusvga_regindex;
UINT8 cirrusvga_regindexA2;
UINT8 cirrusvga_videoenable;

namespace {

CirrusVGAState *const s = &cirrusvga;

bool pcibus(void)
{
#if defined(VQ7_I286)
    return false;
#else
    return pcidev.enable != 0;
#endif
}

// The current model can change from an automatic code to a concrete one during a port access, so
// callers read it again after choose_builtin or choose_board.
UINT32 model(void)
{
    return vq7clvga.gd54xxtype;
}

bool is_auto(UINT32 t)
{
    return t >= 0xfff0;
}

bool is_auto_pci(UINT32 t)
{
    return t >= 0xfff7 && t <= 0xfffc;
}

bool pci_model(UINT32 t)
{
    return pcibus() && (t == 0xa0 || is_auto_pci(t));
}

// Each automatic code in this list ends as 0x101 or 0x102 in cirrusvga_setAutoWABID, so the port
// offset of 2 fixed at bind time still fits after the choice.
bool wsn_model(UINT32 t)
{
    return t == 0x101 || t == 0x102 || t == 0xfffb || t == 0xfffc || t == 0xfffe || t == 0xffff;
}

bool iodata_model(UINT32 t)
{
    return t >= 0x200 && t <= 0x203;
}

void mark_changed(void)
{
    cirrusvga_updated = 1;
}

// ---- automatic choice ------------------------------------------------------------------------

void choose_builtin(void)
{
    // Only the first access finds an automatic code. It settles on 0x5b, after which the test
    // fails and later accesses leave size and windows alone; for 0x5b the second window lands at
    // 0xf60000.
    if (is_auto(model())) {
        vq7clvga.gd54xxtype = 0x5b;
        pc98_cirrus_vga_setvramsize();
        pc98_cirrus_vga_initVRAMWindowAddr();
    }
}

// Clears video memory and restores the control port values. It needs real_vram_size to be valid
// first; w46e8 is 0x10 at bind and resolution reset but 0x18 after an automatic choice.
void iodata_controls(UINT8 w46e8)
{
    if (vramptr != nullptr) {
        std::memset(vramptr, 0, s->real_vram_size);
    }
    cirrusvga_wab_59e1 = 0x06;
    cirrusvga_wab_51e1 = 0xc2;
    cirrusvga_wab_5be1 = 0xf7;
    cirrusvga_wab_40e1 = 0xc2;
    cirrusvga_wab_42e1 = 0x18;
    cirrusvga_wab_46e8 = w46e8;
}

void melco_controls(void)
{
    cirrusvga_wab_59e1 = 0x06;
    cirrusvga_wab_51e1 = 0xc2;
    cirrusvga_wab_5be1 = 0xf7;
    cirrusvga_wab_40e1 = 0x7b;
    cirrusvga_wab_42e1 = 0x00;
    cirrusvga_wab_46e8 = 0x18;
}

void choose_board(void)
{
    if (is_auto(model())) {
        cirrusvga_setAutoWABID();
    }
}

// ---- built-in control ports --------------------------------------------------------------------

UINT8 window2_code(void)
{
    // Inverse of set_window2_code. An address without a code, such as the 0xe0000 of the boards,
    // reads back as 0xff.
    switch (vq7clvga.VRAMWindowAddr2) {
    case 0xb0000:
        return 0x10;
    case 0xf20000:
        return 0x80;
    case 0xf00000:
        return 0xa0;
    case 0xf40000:
        return 0xc0;
    case 0xf60000:
        return 0xe0;
    default:
        return 0xff;
    }
}

// A code outside the five listed is ignored and the window keeps its address.
void set_window2_code(UINT8 code)
{
    switch (code) {
    case 0x10:
        vq7clvga.VRAMWindowAddr2 = 0xb0000;
        break;
    case 0x80:
        vq7clvga.VRAMWindowAddr2 = 0xf20000;
        break;
    case 0xa0:
        vq7clvga.VRAMWindowAddr2 = 0xf00000;
        break;
    case 0xc0:
        vq7clvga.VRAMWindowAddr2 = 0xf40000;
        break;
    case 0xe0:
        vq7clvga.VRAMWindowAddr2 = 0xf60000;
        break;
    default:
        break;
    }
}

void pc98_cirrus_ofa2(UINT, UINT8 dat)
{
    // The automatic choice comes before the access itself, so the guest's first touch of a
    // built-in port already acts on the settled model.
    choose_builtin();
    cirrusvga_regindexA2 = dat;
}

UINT8 pc98_cirrus_ifa2(UINT)
{
    choose_builtin();
    return cirrusvga_regindexA2;
}

void pc98_cirrus_ofaa(UINT, UINT8 dat)
{
    choose_builtin();
    cirrusvga_regindex = dat;
}

UINT8 pc98_cirrus_ifaa(UINT)
{
    choose_builtin();
    return cirrusvga_regindex;
}

void pc98_cirrus_ofa3(UINT, UINT8 dat)
{
    choose_builtin();
    switch (cirrusvga_regindexA2) {
    case 1:
        set_window2_code(dat);
        break;
    case 2:
        // 0x00 and 0xff are ignored as window positions, and so is a write on 0xa0 or a board
        // model. Otherwise the byte becomes address bits 24 to 31: 0x20 puts the window at
        // 0x20000000.
        if (dat != 0x00 && dat != 0xff && model() < 0x100 && model() != 0xa0) {
            vq7clvga.VRAMWindowAddr = (UINT32)dat << 24;
        }
        break;
    case 3:
        // The relay is driven only when the requested bit differs from the recorded state, so
        // rewriting the same value, for instance to change only bit 0, does not switch it again.
        if (((dat & 2) != 0) != (vq7wab.relaystateint != 0)) {
            vq7wab.relaystateint = dat & 2;
            // The external request is merged in, so clearing the internal bit still passes on a
            // request held in relaystateext.
            vq7wab_setRelayState((UINT8)((dat & 2) | vq7wab.relaystateext));
        }
        vq7clvga.mmioenable = dat & 1;
        break;
    default:
        break;
    }
}

UINT8 pc98_cirrus_ifa3(UINT)
{
    choose_builtin();
    switch (cirrusvga_regindexA2) {
    case 0:
        return (model() == 0x60) ? 0x60 : 0xff;
    case 1:
        return window2_code();
    case 2:
        return (model() < 0x100) ? (UINT8)(vq7clvga.VRAMWindowAddr >> 24) : 0xff;
    case 3:
        return (UINT8)((vq7wab.relaystateint & 2) | vq7clvga.mmioenable);
    case 4:
        return 0x00;
    default:
        return 0xff;
    }
}

void pc98_cirrus_ofab(UINT, UINT8 dat)
{
    choose_builtin();
    switch (cirrusvga_regindex) {
    case 1:
        set_window2_code(dat);
        break;
    case 2:
        if (dat != 0x00 && dat != 0xff) {
            vq7clvga.VRAMWindowAddr = (UINT32)dat << 24;
        }
        break;
    case 3:
        if (((dat & 2) != 0) != (vq7wab.relaystateint != 0)) {
            vq7wab.relaystateint = dat & 2;
            // This port pair overwrites the external request as well, so a write here can release
            // a relay that 0xfa3 would leave on.
            vq7wab.relaystateext = dat & 2;
            vq7wab_setRelayState(dat & 2);
        }
        vq7clvga.mmioenable = dat & 1;
        break;
    default:
        break;
    }
}

UINT8 pc98_cirrus_ifab(UINT)
{
    choose_builtin();
    switch (cirrusvga_regindex) {
    case 0:
        return (model() < 0x100 && model() != 0xa0) ? (UINT8)model() : 0xff;
    case 1:
        if (model() == 0xa0) {
            return 0x80;
        }
        return (model() < 0x100) ? window2_code() : 0xff;
    case 2:
        return (model() < 0x100) ? (UINT8)(vq7clvga.VRAMWindowAddr >> 24) : 0xff;
    case 3:
        // Bit 1 comes from vq7wab.relay, where either of the low two bits counts, and not from the
        // relaystateint value that 0xfa3 reports.
        return (UINT8)(((vq7wab.relay & 3) ? 2 : 0) | vq7clvga.mmioenable);
    default:
        return 0xff;
    }
}

void pc98_cirrus_ovideoenable(UINT, UINT8 dat)
{
    choose_builtin();
    cirrusvga_videoenable = dat & 1;
}

UINT8 pc98_cirrus_ivideoenable(UINT)
{
    choose_builtin();
    return cirrusvga_videoenable;
}

// ---- board control ports --------------------------------------------------------------------------

void cirrusvga_o40e1(UINT, UINT8 dat)
{
    choose_board();
    cirrusvga_wab_40e1 = dat;
    // Bit 0 belongs to this port and bit 1 to the built-in ports, so bit 1 is kept: with
    // relaystateint at 2, writing 0x7b gives 3.
    vq7wab.relaystateint = (vq7wab.relaystateint & ~1) | (dat & 1);
    vq7wab_setRelayState((UINT8)(vq7wab.relaystateext | vq7wab.relaystateint));
}

UINT8 cirrusvga_i40e1(UINT)
{
    const UINT32 t = model();
    // A read here also overrides an earlier settlement on 0xa0 or 0x5b when the configured type
    // was automatic, so a driver that probes the board after the built-in ports still finds it.
    if (is_auto(t) || (is_auto(vq7clvga.defgd54xxtype) && (t == 0xa0 || t == 0x5b))) {
        cirrusvga_setAutoWABID();
    }
    return (UINT8)cirrusvga_wab_40e1;
}

void cirrusvga_o42e1(UINT, UINT8 dat)
{
    // choose_board must precede the store: for 0xfff7 to 0xfff9 the choice reloads the control
    // values and would overwrite dat. The store in turn precedes the mapping update, which can
    // then see the new value.
    choose_board();
    cirrusvga_wab_42e1 = dat;
    cirrus_update_memory_access(s);
}

UINT8 cirrusvga_i42e1(UINT)
{
    choose_board();
    return (UINT8)cirrusvga_wab_42e1;
}

void cirrusvga_o46e8(UINT, UINT8 dat)
{
    choose_board();
    cirrusvga_wab_46e8 = dat;
}

UINT8 cirrusvga_i46e8(UINT)
{
    // The value is taken before the choice, which may reload it. With 0xfff7 configured and no
    // write in between, the first read gives the 0x10 set at bind and the next gives 0x18.
    const UINT8 v = cirrusvga_wab_46e8;
    choose_board();
    return v;
}

void cirrusvga_o51e1(UINT, UINT8 dat)
{
    choose_board();
    cirrusvga_wab_51e1 = dat;
}

UINT8 cirrusvga_i51e1(UINT)
{
    choose_board();
    return 0xff;
}

UINT8 cirrusvga_i51e3(UINT)
{
    const UINT8 v = (UINT8)cirrusvga_wab_51e1;
    choose_board();
    return v;
}

UINT8 cirrusvga_i59e1(UINT)
{
    choose_board();
    return (UINT8)cirrusvga_wab_59e1;
}

UINT8 cirrusvga_i5be1(UINT)
{
    choose_board();
    if (model() == 0x101) {
        // For 0x101 bit 3 is latched on, turning the initial 0xf7 into 0xff; nothing on the read
        // path clears it.
        cirrusvga_wab_5be1 |= 0x08;
    }
    return (UINT8)cirrusvga_wab_5be1;
}

// ---- port groups -----------------------------------------------------------------------------------

struct PORTH {
    UINT port;
    IOOUT out;
    IOINP inp;
};

constexpr PORTH group_b[] = {
    {0xfa2, pc98_cirrus_ofa2, pc98_cirrus_ifa2},
    {0xfa3, pc98_cirrus_ofa3, pc98_cirrus_ifa3},
    {0xfaa, pc98_cirrus_ofaa, pc98_cirrus_ifaa},
    {0xfab, pc98_cirrus_ofab, pc98_cirrus_ifab},
};

constexpr UINT vga_ports_c[] = {0xb54, 0xb55, 0xd54, 0xd55, 0xb5a, 0xd5a};
constexpr UINT vga_ports_d[] = {0xba4, 0xba5, 0xda4, 0xda5, 0xbaa, 0xdaa};
constexpr UINT vga_ports_p[] = {0x3b4, 0x3b5, 0x3ba, 0x3d4, 0x3d5, 0x3da};

template <class F>
void vga_block(UINT base, const UINT (&singles)[6], F &&f)
{
    for (UINT i = 0; i < 16; i++) {
        f(PORTH{base + i, vga_ioport_write_wrap, vga_ioport_read_wrap});
    }
    for (UINT p : singles) {
        f(PORTH{p, vga_ioport_write_wrap, vga_ioport_read_wrap});
    }
}

template <class F>
void group_w(F &&f)
{
    // Attaching and detaching both read the offset here, so it must not change between bind and
    // unbind, or other ports would be released than were taken. With offset 2 the loop covers
    // 0x40e2, 0x41e2 and so on up to 0x4fe2.
    const UINT ofs = cirrusvga_melcowab_ofs;
    for (UINT n = 0; n < 16; n++) {
        f(PORTH{0x40e0 + 0x100 * n + ofs, vga_ioport_write_wrap, vga_ioport_read_wrap});
    }
    for (UINT p : {0x58e0u, 0x59e0u, 0x54e0u, 0x55e0u, 0x5ae0u}) {
        f(PORTH{p + ofs, vga_ioport_write_wrap, vga_ioport_read_wrap});
    }
    f(PORTH{0x40e1 + ofs, cirrusvga_o40e1, cirrusvga_i40e1});
    f(PORTH{0x46e8, cirrusvga_o46e8, cirrusvga_i46e8});
}

template <class F>
void group_x(F &&f)
{
    const UINT ofs = cirrusvga_melcowab_ofs;
    f(PORTH{0x51e1, cirrusvga_o51e1, cirrusvga_i51e1});
    f(PORTH{0x51e3, cirrusvga_o51e1, cirrusvga_i51e3});
    f(PORTH{0x59e1 + ofs, nullptr, cirrusvga_i59e1});
    f(PORTH{0x5be1 + ofs, nullptr, cirrusvga_i5be1});
    f(PORTH{0x42e1 + ofs, cirrusvga_o42e1, cirrusvga_i42e1});
}

// Every port group model t attaches, in binding order.
template <class F>
void each_port(UINT32 t, F &&f)
{
    // Concrete built-in models return before the board groups, board models skip this branch, and
    // automatic codes pass through both. So 0x5b takes group_b, 0xff82 and the 0xca0 block; 0x60
    // takes group_b, 0x902 and the 0xc50 block; 0xa0 takes just the standard VGA ports, and only
    // with the PCI bus on.
    if (t < 0x100 || is_auto(t)) {
        if (pci_model(t)) {
            vga_block(0x3c0, vga_ports_p, f);
        }
        if (t != 0xa0) {
            for (const PORTH &p : group_b) {
                f(p);
            }
            if (t == 0x60 || is_auto(t)) {
                f(PORTH{0x902, pc98_cirrus_ovideoenable, pc98_cirrus_ivideoenable});
                vga_block(0xc50, vga_ports_c, f);
            }
            if (t != 0x60) {
                f(PORTH{0xff82, pc98_cirrus_ovideoenable, pc98_cirrus_ivideoenable});
                vga_block(0xca0, vga_ports_d, f);
            }
        }
        if (t < 0x100) {
            return;
        }
    }
    group_w(f);
    // an automatic model has them all: a guest driver chooses the board here
    if (t == 0x101 || t == 0x102 || is_auto(t)) {
        group_x(f);
    }
}

// The model the ports were attached for: an automatic choice since then
// changes the model but not the ports.
UINT32 boundtype;

void attach(const PORTH &p)
{
    if (p.out != nullptr) {
        iocore_attachout(p.port, p.out);
    }
    if (p.inp != nullptr) {
        iocore_attachinp(p.port, p.inp);
    }
}

void detach(const PORTH &p)
{
    if (p.out != nullptr) {
        iocore_detachout(p.port);
    }
    if (p.inp != nullptr) {
        iocore_detachinp(p.port);
    }
}

int device_id_of(UINT32 t)
{
    // The order of the tests matters: 0x60 and 0xa0 must be picked out before the general range
    // below 0x100. Automatic codes fall to the last line and get 0xa0, which a later choice may
    // replace.
    if (t < 0x58 || t == 0x60) {
        return 0x98;
    }
    if (t == 0xa0) {
        return 0xb8;
    }
    if (t < 0x100) {
        return 0xa0;
    }
    if (t == 0x100) {
        return 0x90;
    }
    if (t == 0x101 || t == 0x102 || iodata_model(t)) {
        return 0xa8;
    }
    return 0xa0;
}

#if !defined(VQ7_I286)
void pci_register(void)
{
    _PCIDEVICE &dev = pcidev.devices[pcidev_cirrus_deviceid];
    std::memset(&dev, 0, sizeof(dev));
    dev.enable = 1;
    dev.regwfn = pcidev_cirrus_cfgreg_w;
    dev.skipirqtbl = 1;
    dev.header.vendorID = 0x1013;
    dev.header.deviceID = 0x00b8;
    dev.header.command = 0x0003;
    dev.header.status = 0x0000;
    dev.header.revisionID = 0x00;
    dev.header.classcode[0] = 0x00;
    dev.header.classcode[1] = 0x00;
    dev.header.classcode[2] = 0x03;
    dev.header.baseaddrregs[0] = 0xf0000000;
    dev.header.baseaddrregs[1] = 0xf2000000;
    dev.header.interruptline = 0x00;
    dev.header.interruptpin = 0xff;
    std::memset(dev.cfgreg8rom, 0xff, sizeof(dev.cfgreg8rom));
    std::memcpy(&dev.cfgreg8rom[0x04], "\xdd\xff\xff\xff", 4);
    dev.headerrom.baseaddrregs[0] = 0x01ffffff;
    dev.headerrom.baseaddrregs[1] = 0x00000fff;
    // Called once the base registers are filled, since it goes on to
    // pc98_cirrus_vga_updatePCIaddr; it briefly drops the enable flag and restores it for a PCI
    // model.
    pc98_cirrus_vga_initVRAMWindowAddr();
    s->bustype = 0x20;
    pcidev_updateRoutingTable();
}
#endif

void register_reset(void)
{
    std::memset(s->sr, 0, sizeof(s->sr));
    std::memset(s->cr, 0, sizeof(s->cr));
    std::memset(s->gr, 0, sizeof(s->gr));
    // every other register starts cleared too, whatever the last machine left
    s->sr_index = s->gr_index = s->cr_index = s->ar_index = 0;
    std::memset(s->ar, 0, sizeof(s->ar));
    s->ar_flip_flop = 0;
    s->msr = s->fcr = s->st00 = s->st01 = 0;
    s->dac_state = s->dac_sub_index = s->dac_read_index = s->dac_write_index = 0;
    std::memset(s->dac_cache, 0, sizeof(s->dac_cache));
    s->cirrus_shadow_gr0 = s->cirrus_shadow_gr1 = 0;
    s->latch = 0;
    s->bank_offset = 0;
    s->plane_updated = 0;
    s->cirrus_srcptr = 0;
    s->cirrus_srcptr_end = 0;
    s->cirrus_srccounter = 0;
    s->map_addr = 0;
    s->map_end = 0;
    s->lfb_vram_mapped = 0;
    s->sr[0x06] = 0x0f;
    if (s->device_id == 0xb8) {
        s->gr[0x18] = 0x0f;
        s->sr[0x0f] = 0x18;
        s->sr[0x17] = 0x20;
        s->sr[0x15] = 0x03;
        s->sr[0x1f] = 0x2d;
    } else {
        s->sr[0x1f] = 0x22;
        s->sr[0x0f] = 0x18;
        s->sr[0x17] = (UINT8)s->bustype;
        s->sr[0x15] = 0x03;
    }
    s->cr[0x27] = (UINT8)s->device_id;
    if (model() == 0x100) {
        s->sr[0x0f] = 0x10;
        s->sr[0x15] = 0x02;
    }
    // Runs after the defaults because it overrides some of them: 0x102 ends with sr[0x0f] at 0x98
    // and sr[0x15] at 0x04 instead of 0x18 and 0x03.
    pc98_cirrus_setWABreg();
    const UINT32 t = model();
    std::memset(s->vram_ptr, (t == 0x101 || t == 0x102 || iodata_model(t)) ? 0x00 : 0xff, s->real_vram_size);
    std::memset(s->palette, 0, sizeof(s->palette));
    std::memset(s->cirrus_hidden_palette, 0, sizeof(s->cirrus_hidden_palette));
    s->cirrus_hidden_dac_lockindex = 5;
    s->cirrus_hidden_dac_data = 0x01;
    s->gr[0x25] = 0x06;
    s->gr[0x26] = 0x20;
    if (pci_model(t)) {
        s->sr[0x08] = 0xfe;
        s->msr = 0x03;
        s->gr[0x0e] &= ~0x20;
        s->gr[0x33] = 0x04;
        s->cr[0x5e] &= ~0x20;
    }
}

bool engine_ready(void)
{
    return vq7clvga.enabled && vramptr != nullptr && cirrusvga_opaque != nullptr;
}

}  // namespace

#if !defined(VQ7_I286)
void pcidev_cirrus_cfgreg_w(UINT32, UINT8, UINT8 offset, UINT8, UINT32)
{
    // Offsets 0x10 to 0x27 are the six PCI base address registers; a write to one of them can move
    // the windows, so the addresses are worked out again.
    if (offset >= 0x10 && offset < 0x28) {
        pc98_cirrus_vga_initVRAMWindowAddr();
    }
}
#endif

void pc98_cirrus_vga_init(void)
{
    // Deleting first lets init run again without leaking; on the first call the pointer is null
    // and delete[] does nothing.
    delete[] vramptr;
    vramptr = new UINT8[CIRRUS_VRAM_BUFFER]();
    cirrusvga = CirrusVGAState{};
    cirrusvga.vram_ptr = vramptr;
    cirrusvga_opaque = &cirrusvga;
    cirrus_windowfn_install();
    rop_to_index_init();
    cirrusvga.cirrus_rop = cirrus_bitblt_rop_nop;
}

void pc98_cirrus_vga_shutdown(void)
{
    // The drawing callback goes before the memory it draws from; clearing cirrusvga_opaque at the
    // end makes engine_ready fail until the next init.
    vq7wabwnd.drawframe = nullptr;
    delete[] vramptr;
    vramptr = nullptr;
    cirrusvga = CirrusVGAState{};
    cirrusvga_opaque = nullptr;
}

void pc98_cirrus_vga_reset(const VQ7CFG *cfg)
{
    vq7clvga.enabled = cfg->usegd5430 ? 1 : 0;
    if (!engine_ready()) {
        return;
    }
    vq7clvga.modex = 0;
    // defgd54xxtype keeps the configured type until the next reset, while gd54xxtype is replaced
    // by an automatic choice. Both are set before the size and window calls, which work from the
    // model.
    vq7clvga.defgd54xxtype = cfg->gd5430type;
    vq7clvga.gd54xxtype = cfg->gd5430type;
    vq7clvga.VRAMWindowAddr2 = 0;
    vq7clvga.VRAMWindowAddr3 = 0;
    pc98_cirrus_vga_setvramsize();
    pc98_cirrus_vga_initVRAMWindowAddr();
    s->cirrus_rop = cirrus_bitblt_rop_nop;
    vq7wab.relaystateext = 0;
    vq7wab_setRelayState((UINT8)vq7wab.relaystateint);
    vq7wab.paletteChanged = 1;
    vq7clvga.mmioenable = 0;
    mark_changed();
}

void pc98_cirrus_vga_bind(void)
{
    if (!engine_ready()) {
        return;
    }
    const UINT32 t = model();
    cirrusvga_melcowab_ofs = wsn_model(t) ? 2 : vq7cfg.gd5430melofs;
    rop_to_index_init();
    s->device_id = device_id_of(t);
    s->bustype = 0x38;
    cirrusvga_wab_46e8 = 0x18;
#if !defined(VQ7_I286)
    if (pci_model(t)) {
        pci_register();
    }
#endif
    boundtype = t;
    each_port(t, attach);
    if (t >= 0x100) {
        if (!is_auto(t)) {
            vq7clvga.VRAMWindowAddr2 = 0xe0000;
        }
        if (wsn_model(t)) {
            melco_controls();
        } else if (iodata_model(t) || (t >= 0xfff7 && t <= 0xfff9)) {
            pc98_cirrus_vga_setvramsize();
            iodata_controls(0x10);
        }
    }
    pc98_cirrus_vga_setvramsize();
    s->get_bpp = cirrus_get_bpp;
    s->get_resolution = cirrus_get_resolution;
    s->get_offsets = cirrus_get_offsets;
    // Needs device_id, bustype and the memory size from above; the bank pointers and memory
    // mapping are refreshed once the registers have their reset values.
    register_reset();
    cirrus_update_bank_ptr(s, 0);
    cirrus_update_bank_ptr(s, 1);
    cirrus_update_memory_access(s);
    mark_changed();
    // Installed last, so a frame cannot be drawn from half-initialised state.
    vq7wabwnd.drawframe = cirrusvga_drawGraphic;
}

void pc98_cirrus_vga_unbind(void)
{
    if (!engine_ready()) {
        return;
    }
    const UINT32 t = boundtype;
#if !defined(VQ7_I286)
    if (pci_model(t)) {
        pcidev.devices[pcidev_cirrus_deviceid].enable = 0;
    }
#endif
    each_port(t, detach);
#if !defined(VQ7_I286)
    // the mode-X option leaves the standard VGA ports to the engine
    if (vq7cfg.usemodex && ((t < 0x100 && t != 0x60 && t != 0xa0) || is_auto(t))) {
        vga_block(0x3c0, vga_ports_p, attach);
    }
#endif
}

void pc98_cirrus_vga_resetresolution(void)
{
    if (!engine_ready()) {
        return;
    }
    // In the standard VGA layout bits 1 and 6 of cr[0x07] are the top bits of the vertical display
    // end, whose low byte is cr[0x12], and cr[0x01] is the horizontal display end; clearing them
    // all drops the old resolution.
    s->cr[0x07] &= (UINT8)~0x42;
    s->cr[0x01] = 0;
    s->cr[0x12] = 0;
    std::memset(s->vram_ptr, 0, s->real_vram_size);
    const UINT32 t = model();
    if (t == 0x101 || t == 0x102) {
        melco_controls();
    } else if (iodata_model(t)) {
        iodata_controls(0x10);
    } else {
        cirrusvga_wab_46e8 = 0x18;
    }
    if (pci_model(t)) {
        s->msr = 0x03;
        s->sr[0x08] = 0xfe;
    }
    mark_changed();
}

void pc98_cirrus_vga_initVRAMWindowAddr(void)
{
    // Everything, the PCI enable flag included, is cleared first and only the matching branch sets
    // its part again, so an automatic code without PCI ends with no window.
    vq7clvga.pciLFB_Addr = 0;
    vq7clvga.pciLFB_Mask = 0;
    vq7clvga.pciMMIO_Addr = 0;
    vq7clvga.pciMMIO_Mask = 0;
#if !defined(VQ7_I286)
    pcidev.devices[pcidev_cirrus_deviceid].enable = 0;
#endif
    const UINT32 t = model();
    vq7clvga.VRAMWindowAddr = 0;
    vq7clvga.VRAMWindowAddr2 = 0;
    vq7clvga.VRAMWindowAddr3 = 0;
    if (t == 0x50 || t == 0x60) {
        vq7clvga.VRAMWindowAddr2 = 0xf00000;
    } else if (t == 0xa0 || is_auto_pci(t)) {
#if !defined(VQ7_I286)
        if (pcibus()) {
            pcidev.devices[pcidev_cirrus_deviceid].enable = 1;
            pc98_cirrus_vga_updatePCIaddr();
        }
#endif
    } else if (t < 0x100) {
        vq7clvga.VRAMWindowAddr2 = 0xf60000;
    } else if ((t >= 0x100 && t <= 0x102) || iodata_model(t)) {
        vq7clvga.VRAMWindowAddr2 = 0xe0000;
        vq7clvga.VRAMWindowAddr3 = 0xf00000;
        vq7clvga.pciMMIO_Addr = 0xf10000;
        vq7clvga.pciMMIO_Mask = 0xffff0000;
    }
    pc98_cirrus_setMMIOWindowAddr();
    cirrus_update_memory_access(s);
}

void pc98_cirrus_vga_setVRAMWindowAddr3(UINT32 addr)
{
    // Address bits 20 to 23 go to the high nibble and the low nibble is kept: 0xf00000 gives 0xf0
    // plus the old low four bits.
    s->sr[0x07] = (UINT8)((s->sr[0x07] & 0x0f) | ((addr >> 16) & 0xf0));
    cirrus_update_memory_access(s);
}

void pc98_cirrus_setWABreg(void)
{
    switch (model()) {
    case 0x100:
        s->bustype = 0x38;
        s->device_id = 0x90;
        s->cr[0x27] = 0x90;
        s->sr[0x0f] = 0x10;
        s->sr[0x15] = 0x02;
        break;
    case 0x101:
    case 0x201:
        s->bustype = 0x38;
        s->device_id = 0xa8;
        s->cr[0x27] = 0xa8;
        s->sr[0x0f] = 0x18;
        s->sr[0x15] = 0x03;
        break;
    case 0x102:
    case 0x202:
        s->bustype = 0x38;
        s->device_id = 0xa8;
        s->cr[0x27] = 0xa8;
        s->sr[0x0f] = 0x98;
        s->sr[0x15] = 0x04;
        break;
    case 0x200:
        s->bustype = 0x38;
        s->device_id = 0xa8;
        s->cr[0x27] = 0xa8;
        s->sr[0x0f] = 0x10;
        s->sr[0x15] = 0x02;
        break;
    default:
        break;
    }
}

void cirrusvga_setAutoWABID(void)
{
    // Switches on the configured type, not the current model, so the result is the same board even
    // after the model settled on 0x5b or 0xa0.
    switch (vq7clvga.defgd54xxtype) {
    case 0xfff7:
    case 0xfff8:
    case 0xfff9:
        vq7clvga.gd54xxtype = 0x200 + (vq7clvga.defgd54xxtype - 0xfff7);
        iodata_controls(0x18);
        break;
    case 0xfffa:
    case 0xfffd:
        vq7clvga.gd54xxtype = 0x100;
        break;
    case 0xfffb:
    case 0xffff:
        vq7clvga.gd54xxtype = 0x102;
        break;
    default:
        vq7clvga.gd54xxtype = 0x101;
        break;
    }
    pc98_cirrus_setWABreg();
    pc98_cirrus_vga_setvramsize();
    pc98_cirrus_vga_initVRAMWindowAddr();
    mark_changed();
}

// First touch of a VGA port on an automatic model with the PCI bus: the
// PCI CL-GD5446.
void cirrusvga_setAutoPCI(void)
{
    s->sr[0x1f] = 0x2d;
    s->gr[0x18] = 0x0f;
    s->sr[0x0f] = 0x18;
    s->sr[0x15] = 0x03;
    // From here the model is no longer automatic, so cirrusvga_autopci_port stops matching; the
    // size and window calls below need the new value.
    vq7clvga.gd54xxtype = 0xa0;
    s->sr[0x17] = 0x20;
    s->device_id = 0xb8;
    s->cr[0x27] = 0xb8;
    s->bustype = 0x20;
    cirrus_update_memory_access(s);
    pc98_cirrus_vga_setvramsize();
    pc98_cirrus_vga_initVRAMWindowAddr();
}

bool cirrusvga_autopci_port(UINT port)
{
    // Only the low 12 bits of the port count: the first mask matches 0x3c0 to 0x3df and the second
    // 0x3b0 to 0x3bf.
    return pcibus() && is_auto_pci(model()) && ((port & 0xfe0) == 0x3c0 || (port & 0xff0) == 0x3b0);
}

BOOL pc98_cirrus_isWABport(UINT port)
{
    const UINT ofs = cirrusvga_melcowab_ofs;
    // The mask ignores bits 8 to 11, so with offset 2 this takes 0x40e2 to 0x4fe2 in steps of
    // 0x100, the same ports the loop in group_w attaches.
    if ((port & 0xf0ff) == 0x40e0 + ofs) {
        return TRUE;
    }
    for (UINT p : {0x58e0u, 0x59e0u, 0x54e0u, 0x55e0u, 0x5ae0u}) {
        if (port == p + ofs) {
            return TRUE;
        }
    }
    return FALSE;
}
