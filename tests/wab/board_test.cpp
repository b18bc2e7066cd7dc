// Accelerator models, their ports and the display relay in a whole machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "wabtest.h"
#include "io/iocore.h"
#include "bios/bios.h"
#include "cpucore.h"
#include "io/pci/pcidev.h"
#include "sound/pcmmix.h"
#include "pccore.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/cirrus_vga_state.h"
#include "wab/wab.h"

namespace {

const ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new WabMachineEnvironment);

class WabBoard : public ::testing::Test {
protected:
    static void boot(UINT16 type, bool pci = false, UINT8 melofs = 0, UINT8 answ = 0)
    {
        wab_boot(type, pci, melofs, answ);
    }
    static void out(UINT port, UINT8 v) { iocore_out8(port, v); }
    static UINT8 in(UINT port) { return iocore_inp8(port); }
    static UINT8 reg(UINT index_port, UINT index)
    {
        out(index_port, (UINT8)index);
        return in(index_port + 1);
    }
    static void reg(UINT index_port, UINT index, UINT8 v)
    {
        out(index_port, (UINT8)index);
        out(index_port + 1, v);
    }
    static UINT8 ctl(UINT data_port, UINT index)
    {
        out(data_port - 1, (UINT8)index);
        return in(data_port);
    }
    static void ctl(UINT data_port, UINT index, UINT8 v)
    {
        out(data_port - 1, (UINT8)index);
        out(data_port, v);
    }
    static UINT32 pcicfg(UINT offset)
    {
        iocore_out32(0xcf8, 0x80000000u | (pcidev_cirrus_deviceid << 11) | offset);
        return iocore_inp32(0xcfc);
    }
    static void pcicfg(UINT offset, UINT32 v)
    {
        iocore_out32(0xcf8, 0x80000000u | (pcidev_cirrus_deviceid << 11) | offset);
        iocore_out32(0xcfc, v);
    }
};

// Identity by model: the SR and CR values the guest reads after reset, the
// VRAM size and the second window.
struct Identity {
    UINT16 type;
    bool pci;
    UINT srport;    // 3C4h of the model
    UINT crport;    // 3B4h, or 3D4h when the reset selects colour addressing
    UINT8 cr27, sr0f, sr15, sr17, sr1f;
    UINT32 vram;
    UINT32 window2;
};

TEST_F(WabBoard, IdentityByModel)
{
    const Identity cases[] = {
        {0x50, false, 0xca4, 0xba4, 0x98, 0x18, 0x03, 0x38, 0x22, 0x100000, 0xf00000},
        {0x5b, false, 0xca4, 0xba4, 0xa0, 0x18, 0x03, 0x38, 0x22, 0x400000, 0xf60000},
        {0x60, false, 0xc54, 0xb54, 0x98, 0x18, 0x03, 0x38, 0x22, 0x100000, 0xf00000},
        {0x100, false, 0x44e0, 0x58e0, 0x98, 0x10, 0x02, 0x38, 0x22, 0x100000, 0xe0000},
        {0x101, false, 0x44e2, 0x58e2, 0xa8, 0x18, 0x03, 0x38, 0x22, 0x200000, 0xe0000},
        {0x102, false, 0x44e2, 0x58e2, 0xa8, 0x98, 0x04, 0x38, 0x22, 0x400000, 0xe0000},
        {0x200, false, 0x44e0, 0x58e0, 0xa8, 0x10, 0x02, 0x38, 0x22, 0x100000, 0xe0000},
        {0x202, false, 0x44e0, 0x58e0, 0xa8, 0x98, 0x04, 0x38, 0x22, 0x400000, 0xe0000},
        {0xa0, true, 0x3c4, 0x3d4, 0xb8, 0x18, 0x03, 0x20, 0x2d, 0x200000, 0},
    };
    for (const Identity &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        boot(c.type, c.pci);
        const UINT sr = c.srport;
        const UINT srdata = (sr >= 0x4000) ? sr + 0x100 : sr + 1;
        auto srread = [&](UINT i) {
            out(sr, (UINT8)i);
            return in(srdata);
        };
        const UINT crdata = (c.crport >= 0x4000) ? c.crport + 0x100 : c.crport + 1;
        out(c.crport, 0x27);
        EXPECT_EQ(in(crdata), c.cr27);
        EXPECT_EQ(srread(0x0f), c.sr0f);
        EXPECT_EQ(srread(0x15), c.sr15);
        EXPECT_EQ(srread(0x17), c.sr17);
        EXPECT_EQ(srread(0x1f), c.sr1f);
        EXPECT_EQ(srread(0x06), 0x0f);
        EXPECT_EQ(cirrusvga.real_vram_size, c.vram);
        EXPECT_EQ(vq7clvga.VRAMWindowAddr2, c.window2);
    }
}

TEST_F(WabBoard, AutomaticChoice)
{
    // the built-in control port settles on 5Bh, a board port later on a board
    boot(0xfffd);
    EXPECT_EQ(vq7clvga.gd54xxtype, 0xfffdu);
    in(0xfaa);
    EXPECT_EQ(vq7clvga.gd54xxtype, 0x5bu);
    in(0x40e1);
    EXPECT_EQ(vq7clvga.gd54xxtype, 0x100u);

    // with the PCI bus a VGA port settles on the PCI CL-GD5446 first
    boot(0xfffa, true);
    in(0x3c4);
    EXPECT_EQ(vq7clvga.gd54xxtype, 0xa0u);
    EXPECT_EQ(cirrusvga.device_id, 0xb8);
    in(0x40e1);
    EXPECT_EQ(vq7clvga.gd54xxtype, 0x100u);
    EXPECT_EQ(cirrusvga.device_id, 0x90);
}

// Every automatic model has the extension ports: the first touch of one of
// them chooses the board, and 42E1h then keeps what the guest writes.
TEST_F(WabBoard, ExtensionPortsOfAutomaticModels)
{
    struct CASE {
        UINT16 type;
        bool pci;
        UINT ofs;       // fixed at 2 for the automatic WSN choices
        UINT32 board;   // the choice
    };
    const CASE cases[] = {
        {0xfff0, false, 0, 0x101}, {0xfff3, false, 0, 0x101}, {0xfff6, false, 0, 0x101},
        {0xfff7, false, 0, 0x200}, {0xfff8, false, 0, 0x201}, {0xfff9, false, 0, 0x202},
        {0xfffa, false, 0, 0x100}, {0xfffa, true, 0, 0x100},  {0xfffb, false, 2, 0x102},
        {0xfffc, true, 2, 0x101},  {0xfffd, false, 0, 0x100}, {0xfffe, false, 2, 0x101},
        {0xffff, false, 2, 0x102},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << (c.pci ? " with PCI" : ""));
        boot(c.type, c.pci);
        EXPECT_EQ(cirrusvga_melcowab_ofs, c.ofs);
        EXPECT_EQ(vq7clvga.gd54xxtype, c.type);
        EXPECT_EQ(in(0x51e3), 0xc2);    // the value before the choice the read makes
        EXPECT_EQ(vq7clvga.gd54xxtype, c.board);
        out(0x42e1 + c.ofs, 0x08);
        EXPECT_EQ(in(0x42e1 + c.ofs), 0x08);
        out(0x51e3, 0x5a);
        EXPECT_EQ(in(0x51e3), 0x5a);
        out(0x51e3, 0xc2);  // not every model's bind sets it again

        boot(c.type, c.pci);
        EXPECT_EQ(in(0x59e1 + c.ofs), 0x06);
        EXPECT_EQ(vq7clvga.gd54xxtype, c.board);
    }
}

// A model change through the emulator's command port takes away every port
// the automatic model had, though a choice has changed the model since.
TEST_F(WabBoard, ModelChangeAfterAChoiceDetachesTheBoundPorts)
{
    boot(0xfff0);
    in(0xfaa);
    in(0x40e1);
    ASSERT_EQ(vq7clvga.gd54xxtype, 0x101u);
    const UINT32 param = 0x01005b00;    // selector 1, model 5Bh
    for (UINT i = 0; i < 4; i++) {
        out(0x7ed, (UINT8)(param >> (8 * i)));
    }
    for (const char *p = "changeconfig"; *p; p++) {
        out(0x7ef, (UINT8)*p);
    }
    EXPECT_EQ(in(0x7ef), '9');          // "91"
    EXPECT_EQ(vq7clvga.gd54xxtype, 0x5bu);
    EXPECT_EQ(reg(0xba4, 0x27), 0xa0);  // the built-in GD54xx ports stay
    // the PC-9801-96 and extension ports are gone
    EXPECT_EQ(reg(0xb54, 0x27), 0xff);
    EXPECT_EQ(in(0x902), 0xff);
    EXPECT_EQ(in(0x51e3), 0xff);
    EXPECT_EQ(in(0x42e1), 0xff);
}

TEST_F(WabBoard, WsnControlPorts)
{
    boot(0x101);
    EXPECT_EQ(in(0x5be1 + 2), 0xff);  // F7h with bit 3 set
    EXPECT_EQ(in(0x51e1), 0xff);
    EXPECT_EQ(in(0x51e3), 0xc2);
    EXPECT_EQ(in(0x59e1 + 2), 0x06);
}

TEST_F(WabBoard, BuiltInControlRegisters)
{
    boot(0x5b);
    EXPECT_EQ(ctl(0xfab, 0), 0x5b);
    EXPECT_EQ(ctl(0xfa3, 0), 0xff);
    for (UINT8 v : {0x00, 0xff}) {
        ctl(0xfab, 2, v);
        EXPECT_EQ(vq7clvga.VRAMWindowAddr, 0u);
    }
    ctl(0xfab, 2, 0x03);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr, 0x03000000u);
    EXPECT_EQ(ctl(0xfa3, 2), 0x03);

    EXPECT_EQ(ctl(0xfa3, 1), 0xe0);     // F60000h
    ctl(0xfa3, 1, 0x20);                // no such code
    EXPECT_EQ(vq7clvga.VRAMWindowAddr2, 0xf60000u);
    EXPECT_EQ(ctl(0xfa3, 1), 0xe0);
    ctl(0xfa3, 1, 0x10);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr2, 0xb0000u);
    EXPECT_EQ(ctl(0xfab, 1), 0x10);

    // register 3: the internal relay request and the register-window bit
    ctl(0xfa3, 3, 0x03);
    EXPECT_EQ(vq7wab.relay & 3, 2);
    EXPECT_EQ(ctl(0xfa3, 3), 0x03);
    EXPECT_EQ(ctl(0xfab, 3), 0x03);
    EXPECT_EQ(ctl(0xfa3, 4), 0x00);
    EXPECT_EQ(ctl(0xfab, 4), 0xff);
}

TEST_F(WabBoard, BoardPortOffset)
{
    boot(0x100, false, 0x10);
    out(0x44f0, 0x13);
    out(0x45f0, 0x5a);
    EXPECT_EQ(cirrusvga.sr[0x13], 0x5a);
    out(0x40f1, 0x01);
    EXPECT_EQ(in(0x40f1), 0x01);
    EXPECT_EQ(vq7wab.relay & 3, 1);     // bit 0 is the internal relay request
    EXPECT_TRUE(pc98_cirrus_isWABport(0x44f0));
    EXPECT_FALSE(pc98_cirrus_isWABport(0x44e0));
}

TEST_F(WabBoard, ThirdWindowThroughPort0C44)
{
    boot(0x5b);
    iocore_out16(0xc44, 0x1234);
    EXPECT_EQ(cirrusvga.sr[0x07] >> 4, 3);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0x300000u);
    EXPECT_EQ(iocore_inp16(0xc44), 0x0030);
    iocore_out16(0xc44, 0xffff);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0u);
}

TEST_F(WabBoard, PciBaseAddressProbe)
{
    boot(0xa0, true);
    EXPECT_EQ(pcicfg(0x00), 0x00b81013u);
    EXPECT_EQ(vq7clvga.pciLFB_Addr, 0xf0000000u);
    EXPECT_EQ(vq7clvga.pciMMIO_Addr, 0xf2000000u);
    pcicfg(0x10, 0xffffffff);
    EXPECT_EQ(pcicfg(0x10), 0xfe000000u);
    EXPECT_EQ(vq7clvga.pciLFB_Addr, 0u);
    pcicfg(0x10, 0xf0000000);
    EXPECT_EQ(vq7clvga.pciLFB_Addr, 0xf0000000u);
    EXPECT_EQ(vq7clvga.pciLFB_Mask, 0xfe000000u);
    pcicfg(0x14, 0xffffffff);
    EXPECT_EQ(pcicfg(0x14), 0xfffff000u);
    EXPECT_EQ(vq7clvga.pciMMIO_Addr, 0u);
    // only bits 1 and 5 of the command word are writable
    pcicfg(0x04, 0x0000ffff);
    EXPECT_EQ(pcicfg(0x04) & 0xffff, 0x0023u);
}

TEST_F(WabBoard, RelayPortAndClicks)
{
    boot(0x5b);
    out(0xfac, 0x02);
    EXPECT_EQ(in(0xfac), 0xfe);
    EXPECT_EQ(vq7wab.relay & 3, 2);
    EXPECT_EQ(headless.pcmplays[2], 1u);
    out(0xfac, 0x02);
    EXPECT_EQ(headless.pcmplays[2], 1u);
    out(0xfac, 0x01);   // between two accelerator selections: a switch too
    EXPECT_EQ(headless.pcmplays[2], 2u);
    out(0xfac, 0x00);
    EXPECT_EQ(headless.pcmplays[2], 3u);

    boot(0x5b, false, 0, 1);    // analog switch: silent
    out(0xfac, 0x02);
    EXPECT_EQ(vq7wab.relay & 3, 2);
    EXPECT_EQ(headless.pcmplays[2], 0u);
}

TEST_F(WabBoard, PictureSizeFollowsTheRelay)
{
    boot(0x5b);
    int w, h, ya;
    vq7wab_setScreenSize(800, 600);
    headless_surface(&w, &h, &ya);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    out(0xfac, 0x02);
    headless_surface(&w, &h, &ya);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    vq7wab_setScreenSize(16, 8);
    headless_surface(&w, &h, &ya);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(vq7wab.wndWidth, 16);
}

TEST_F(WabBoard, SnapshotRows)
{
    boot(0x5b);
    vq7wab.wndWidth = 642;
    vq7wab.wndHeight = 2;
    UINT8 *img = vq7wabwnd.pPixbuf;
    ASSERT_NE(img, nullptr);
    img[0] = 0x11;      // top-left pixel R, G, B
    img[1] = 0x22;
    img[2] = 0x33;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("wabsnap." + std::to_string(getpid()) + ".bmp")).string();
    ASSERT_EQ(vq7wab_writebmp(path.c_str()), 0);
    std::vector<UINT8> b(54 + 1928 * 2 + 1);
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const size_t n = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    std::remove(path.c_str());
    ASSERT_EQ(n, 54u + 1928 * 2);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[2] | (b[3] << 8) | (b[4] << 16), 54 + 1928 * 2);
    EXPECT_EQ(b[10], 54);
    // bottom-up: the top row is the second one in the file, blue first
    const UINT8 *top = b.data() + 54 + 1928;
    EXPECT_EQ(top[0], 0x33);
    EXPECT_EQ(top[1], 0x22);
    EXPECT_EQ(top[2], 0x11);
    EXPECT_EQ(top[1926], 0);
    EXPECT_EQ(top[1927], 0);

    // a picture larger than the image is cut to it
    vq7wab.wndWidth = 4000;
    vq7wab.wndHeight = 1;
    BMPFILE bf;
    BMPINFO bi;
    UINT8 *pal;
    UINT8 *pixels;
    ASSERT_EQ(vq7wab_getbmp(&bf, &bi, &pal, &pixels), 0);
    EXPECT_EQ(bi.biWidth[0] | (bi.biWidth[1] << 8), WAB_IMAGE_SIZE);
    delete[] pal;
    delete[] pixels;
}

// A frame of 640 x 480 at 8 bits in the registers of the built-in model.
void mode640(void)
{
    CirrusVGAState *s = &cirrusvga;
    s->sr[0x07] = 0x01;
    s->cr[0x01] = 0x4f;
    s->cr[0x12] = 0xdf;
    s->cr[0x07] = 0x02;
    s->cr[0x13] = 0x50;
    cirrusvga_updated = 1;
}

TEST_F(WabBoard, MultithreadServesANewSizeOnTheNextFrame)
{
    vq7wabcfg.multithread = 1;
    boot(0x5b);
    vq7wabcfg.multithread = 0;
    out(0xfac, 0x02);
    mode640();
    const UINT before = headless.frames;
    vq7wab_drawframe();
    EXPECT_EQ(vq7wabwnd.ready, 0);  // pending: not presented
    EXPECT_EQ(headless.frames, before);
    cirrusvga_updated = 1;
    vq7wab_drawframe();
    EXPECT_EQ(vq7wabwnd.ready, 1);
    EXPECT_EQ(vq7wab.wndWidth, 640);
    EXPECT_EQ(vq7wab.wndHeight, 480);
    EXPECT_EQ(headless.frames, before + 1);
}

TEST_F(WabBoard, RelayClickSample)
{
    ASSERT_EQ(relay1_size, 4954u);
    EXPECT_EQ(0, std::memcmp(relay1, "RIFF", 4));
    EXPECT_EQ(0, std::memcmp(relay1 + 8, "WAVEfmt ", 8));
    EXPECT_EQ(relay1[4] | (relay1[5] << 8), 4954 - 8);
    PMIXDAT dat = {};
    ASSERT_EQ(pcmmix_regist(&dat, relay1, relay1_size, 44100), 0u);
    EXPECT_GT(dat.samples, 4000u);  // 2455 samples at 22050 Hz, twice as many at 44100 Hz
    std::free(dat.sample);
}

TEST_F(WabBoard, ModeXTrapOfTheNativeBios)
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    vq7cfg.usegd5430 = 1;
    vq7cfg.gd5430type = 0x5b;
    vq7cfg.usemodex = 1;
    pccore_reset();
    CPU_AH = 0x00;
    CPU_AL = 0x13;
    EXPECT_NE(biosfunc(BIOS_TRAP_INT10), 0u);
    EXPECT_EQ(vq7wab.relaystateext & 2, 2);
    EXPECT_EQ(vq7wab.relay & 3, 2);
    EXPECT_EQ(vq7clvga.modex, 1);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0xa0000u);
    // mode X writes at A0000h reach the planes through the legacy window
    cirrusvga.sr[0x04] = 0x08;
    cirrusvga.sr[0x02] = 0x0f;
    cirrusvga.sr[0x07] = 0x00;
    memp_write8(0xa0005, 0x3c);
    EXPECT_EQ(cirrusvga.vram_ptr[5], 0x3c);
    CPU_AL = 0x03;
    biosfunc(BIOS_TRAP_INT10);
    EXPECT_EQ(vq7clvga.modex, 0);
    EXPECT_EQ(vq7clvga.VRAMWindowAddr3, 0u);
    vq7cfg.usemodex = 0;
}

TEST_F(WabBoard, DisabledAcceleratorClaimsNothing)
{
    headless_reset();
    vq7cfg = vq7cfg_default;
    vq7cfg.usegd5430 = 0;
    vq7cfg.gd5430type = 0x5b;
    pccore_reset();
    EXPECT_EQ(vq7clvga.enabled, 0);
    EXPECT_EQ(in(0xfab), 0xff);
    EXPECT_EQ(in(0xca5), 0xff);
}

}  // namespace
