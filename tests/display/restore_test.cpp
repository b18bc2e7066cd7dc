// Records restored raw from a saved state may hold any value: every index
// into a buffer is bounded where it is used.
#include "display_fixture.h"

#include "vram/maketgrp.h"

namespace {

// The tests put extreme values straight into the records, as a raw restore would, and then use the
// normal ports and makers. Where there is no expectation after a call, the check is that it
// returns.
class RestoreTest : public DisplayTest {};

TEST_F(RestoreTest, GdcFifoAndPointers) {
    gdc.m.cnt = 0xffff;
    gdc.m.rcv = 0xff;
    gdc.m.ptr = 0xff;
    for (UINT16 &f : gdc.m.fifo) {
        f = 0x00aa;
    }
    // Has to end with an empty queue even though the count and both pointers lie far outside it.
    gdc_work(GDCWORK_MASTER);
    EXPECT_EQ(gdc.m.cnt, 0);
    gdc.s.cnt = 40;
    gdc.s.snd = 0xff;
    gdc.s.ptr = 0xf0;
    EXPECT_EQ(in(0xa0) & 0x02, 0x02);
    // 300 reads go beyond the 255 that snd claims, so the whole range of the counter is passed
    // through.
    for (int i = 0; i < 300; i++) {
        in(0xa2);
    }
    out(0xa0, 1);
    EXPECT_EQ(gdc.s.cnt, 1);
}

TEST_F(RestoreTest, PaletteIndexesAndEvents) {
    out(0x6a, 0x01);
    // The write and the read must bound this number in the same way, or the 5 would not come back.
    // The same holds for -1 in 256-colour mode below.
    gdc.palnum = 0x7fffffff;
    out(0xaa, 5);
    EXPECT_EQ(in(0xaa), 5);
    gdc.analog |= 2;
    gdc.palnum = -1;
    out(0xac, 6);
    EXPECT_EQ(in(0xac), 6);
    gdc.analog = 1;
    palevent.events = 5000;
    out(0xaa, 9);
    // A count beyond the list is left alone: no event is stored at that position and the count
    // does not move.
    EXPECT_EQ(palevent.events, 5000u);
    palevent.events = 2;
    palevent.event[0].clock = 0x7fffffff;
    palevent.event[0].color = 0xffff;
    palevent.event[1].clock = 0x7fffffff;
    palevent.event[1].color = 0x8000;
    gdcs.grphdisp = 0x80;
    gdc.mode1 = 0x80;
    // Flags every line as changed, so the draw does not skip lines while it works through two
    // events with impossible clocks and colour positions.
    std::memset(renewal_line, 0x80, sizeof(renewal_line));
    scrndraw_draw(0);
}

TEST_F(RestoreTest, GrcgTileCounter) {
    grcg.counter = 0xffffffff;
    out(0x7e, 0x12);
    // The low two bits of the counter choose the tile: FFFFFFFFh gives tile 3, and the next one is
    // 0. The byte written fills both halves of the tile.
    EXPECT_EQ(grcg.tile[3].w, 0x1212);
    EXPECT_EQ(grcg.counter, 0u);
}

TEST_F(RestoreTest, CharacterGeneratorSelection) {
    cgrom.code = 0xffffffff;
    cgrom.lr = 0xffffffff;
    cgrom.line = 0xffffffff;
    in(0xa9);
    out(0xa9, 1);
    cgwindow.low = 0x12345678;
    cgwindow.high = 0x83ffff;
    cgwindow.writable = 0xff;
    for (UINT32 a = 0xa4000; a < 0xa4040; a++) {
        rd8(a);
        wr8(a, 0x55);
    }
    // These two words straddle the start and the end of the window, so each half is served by a
    // different area.
    rd16(0xa3fff);
    rd16(0xa4fff);
}

TEST_F(RestoreTest, TextStateAndCrtcRegisters) {
    tramflag.curpos = 0xffff;
    tramflag.curdisplast = 1;
    tramflag.renewal = 3;
    tramflag.blink = 1;
    maketext_curblink();
    std::memset(crtc.b, 0xff, sizeof(crtc.b));
    maketext(1);
    maketext40(1);
    // Pages 3 and 7 lie outside the pages 0 and 1 used elsewhere, so the makers have to bound the
    // page number too, with each CRTC register byte at FFh.
    maketextgrph(3, 1, 1);
    makegrph(7, 1);
    SUCCEED();
}

}  // namespace
