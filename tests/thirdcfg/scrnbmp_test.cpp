// The screen BMP writer: depth by colour count, byte-exact small images, the
// plane mixing and the bounds of the visible area and palette indices.
#include <vector>

#include "check.h"
#include "common/bmpdata.h"
#include "io/gdc.h"
#include "pccore.h"
#include "thirdcfg/scrnbmp.h"
#include "vram/dispsync.h"
#include "vram/palettes.h"
#include "vram/scrndraw.h"
#include "vram/scrnsave.h"

// The display state the writer reads.
UINT8 vq7_vram[2][SURFACE_SIZE];
UINT8 vq7_tram[SURFACE_SIZE];
RGB32 vq7_pal32[VQ7PAL_MAX];
_GDC gdc;
_GDCS gdcs;
DSYNC dsync;
VQ7CFG vq7cfg;

namespace {

void setup(UINT width, UINT height)
{
    std::memset(vq7_vram, 0, sizeof(vq7_vram));
    std::memset(vq7_tram, 0, sizeof(vq7_tram));
    for (UINT i = 0; i < VQ7PAL_MAX; i++) {
        vq7_pal32[i].d = 0xff000000u | (i * 0x010203u);    // all distinct, top byte ignored
    }
    gdc = {};
    gdcs = {};
    dsync = {};
    vq7cfg = {};
    dsync.scrnxmax = width;
    dsync.scrnymax = height;
    gdcs.textdisp = 0x80;
    gdcs.grphdisp = 0x80;
}

std::vector<UINT8> le32(UINT32 v)
{
    return {static_cast<UINT8>(v), static_cast<UINT8>(v >> 8), static_cast<UINT8>(v >> 16),
            static_cast<UINT8>(v >> 24)};
}

// File and information headers as the BMP format lays them out.
std::vector<UINT8> headers(UINT32 size, UINT32 offset, UINT32 w, UINT32 h, UINT bpp, UINT32 datasize,
                           UINT32 important)
{
    std::vector<UINT8> v = {'B', 'M'};
    auto add = [&v](std::vector<UINT8> b) { v.insert(v.end(), b.begin(), b.end()); };
    add(le32(size));
    add(le32(0));
    add(le32(offset));
    add(le32(40));
    add(le32(w));
    add(le32(h));
    add({1, 0, static_cast<UINT8>(bpp), 0});
    add(le32(0));
    add(le32(datasize));
    add(le32(0));
    add(le32(0));
    add(le32(1u << bpp));
    add(le32(important));
    return v;
}

void addcolour(std::vector<UINT8> &v, UINT32 rgb)
{
    v.push_back(static_cast<UINT8>(rgb));
    v.push_back(static_cast<UINT8>(rgb >> 8));
    v.push_back(static_cast<UINT8>(rgb >> 16));
    v.push_back(0);
}

void checkimage(const SCRNBMP *b, const std::vector<UINT8> &want, UINT32 type)
{
    CHECK(b != nullptr);
    if (!b) {
        return;
    }
    CHECK_EQ(b->type, type);
    CHECK(b->ptr == reinterpret_cast<const UINT8 *>(b + 1));
    CHECK_EQ(b->size, want.size());
    if (b->size == want.size()) {
        CHECK_MEM(b->ptr, want.data(), want.size());
    }
}

UINT32 rgb(UINT index)
{
    return vq7_pal32[index].d & 0xffffff;
}

} // namespace

TEST(ScrnBmp, EmptyAreaGivesNone)
{
    setup(0, 400);
    CHECK(scrnbmp() == nullptr);
    setup(640, 0);
    CHECK(scrnbmp() == nullptr);
}

TEST(ScrnBmp, OneColourIsOneBit)
{
    setup(16, 2);
    SCRNBMP *b = scrnbmp();
    std::vector<UINT8> want = headers(70, 62, 16, 2, 1, 8, 1);
    addcolour(want, rgb(26));
    want.resize(70, 0);
    checkimage(b, want, SCRNSAVE_1BIT);
    std::free(b);
}

TEST(ScrnBmp, TwoColoursOneBitBottomUp)
{
    setup(10, 2);
    // the second pixel of the top row is graphic colour 5
    vq7_vram[0][1] = 5;
    SCRNBMP *b = scrnbmp();
    std::vector<UINT8> want = headers(62 + 8, 62, 10, 2, 1, 8, 2);
    addcolour(want, rgb(26));
    addcolour(want, rgb(31));
    // bottom row first: all background; then the top row with pixel 1 set
    want.insert(want.end(), {0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00});
    checkimage(b, want, SCRNSAVE_1BIT);
    std::free(b);
}

TEST(ScrnBmp, EqualColoursShareAnEntry)
{
    setup(4, 1);
    vq7_vram[0][1] = 1;
    vq7_vram[0][2] = 2;
    vq7_pal32[27].d = 0x00123456;
    vq7_pal32[28].d = 0x77123456;   // the top byte is not part of the colour
    SCRNBMP *b = scrnbmp();
    std::vector<UINT8> want = headers(66, 62, 4, 1, 1, 4, 2);
    addcolour(want, rgb(26));
    addcolour(want, 0x123456);
    want.insert(want.end(), {0x60, 0x00, 0x00, 0x00});
    checkimage(b, want, SCRNSAVE_1BIT);
    std::free(b);
}

TEST(ScrnBmp, DepthByColourCount)
{
    // 3 and 16 colours: 4 bits; 17: 8 bits
    const struct {
        UINT colours;
        UINT32 type;
        UINT bpp;
    } rows[] = {{3, SCRNSAVE_4BIT, 4}, {16, SCRNSAVE_4BIT, 4}, {17, SCRNSAVE_8BIT, 8}};
    for (const auto &r : rows) {
        setup(r.colours, 1);
        for (UINT x = 0; x < r.colours; x++) {
            // the 17th: text 1 over graphic colour 15, index 42
            vq7_vram[0][x] = static_cast<UINT8>(x < 16 ? x : 15);
            vq7_tram[x] = static_cast<UINT8>(x < 16 ? 0 : 1);
        }
        SCRNBMP *b = scrnbmp();
        const UINT palettes = 1u << r.bpp;
        const UINT stride = ((r.colours * r.bpp + 7) / 8 + 3) & ~3u;
        const UINT offset = 54 + palettes * 4;
        std::vector<UINT8> want = headers(offset + stride, offset, r.colours, 1, r.bpp, stride, r.colours);
        for (UINT x = 0; x < r.colours; x++) {
            addcolour(want, rgb(x < 16 ? 26 + x : 42));
        }
        want.resize(offset, 0);
        std::vector<UINT8> row(stride, 0);
        for (UINT x = 0; x < r.colours; x++) {
            if (r.bpp == 4) {
                row[x / 2] |= static_cast<UINT8>((x & 1) ? x : (x << 4));
            } else {
                row[x] = static_cast<UINT8>(x);
            }
        }
        want.insert(want.end(), row.begin(), row.end());
        checkimage(b, want, r.type);
        std::free(b);
    }
}

TEST(ScrnBmp, PlaneMixing)
{
    // text hidden, graphics shown: graphic colour + 26 everywhere
    setup(2, 1);
    gdcs.textdisp = 0;
    vq7_tram[0] = 3;
    vq7_vram[0][0] = 4;
    vq7_vram[1][0] = 9;
    SCRNBMP *b = scrnbmp();
    CHECK(b != nullptr);
    if (b) {
        CHECK_EQ(b->ptr[54] | (b->ptr[55] << 8) | (b->ptr[56] << 16), rgb(30));
        CHECK_EQ(b->ptr[58] | (b->ptr[59] << 8) | (b->ptr[60] << 16), rgb(26));
    }
    std::free(b);
    // the page on display
    gdcs.disp = 1;
    b = scrnbmp();
    CHECK(b && static_cast<UINT32>(b->ptr[54] | (b->ptr[55] << 8) | (b->ptr[56] << 16)) == rgb(35));
    std::free(b);

    // skipped lines: odd lines show the text shifted right by 4; with
    // skipline on, the dimmed graphic colour of the line above where that is 0
    for (int skip = 0; skip < 2; skip++) {
        setup(1, 2);
        gdc.mode1 = 0x10;
        vq7cfg.skipline = static_cast<UINT8>(skip);
        vq7_vram[0][0] = 7;
        vq7_tram[640] = 0x0f;   // >> 4 is 0
        b = scrnbmp();
        CHECK(b != nullptr);
        if (b) {
            // two colours: line 0 is 26 + 7; line 1 is 0, or 10 + 7
            CHECK_EQ(b->ptr[54] | (b->ptr[55] << 8) | (b->ptr[56] << 16), rgb(33));
            CHECK_EQ(b->ptr[58] | (b->ptr[59] << 8) | (b->ptr[60] << 16), rgb(skip ? 17 : 0));
        }
        std::free(b);
    }
    setup(1, 2);
    gdc.mode1 = 0x10;
    vq7cfg.skipline = 1;
    vq7_tram[640] = 0x30;
    b = scrnbmp();
    CHECK(b && static_cast<UINT32>(b->ptr[58] | (b->ptr[59] << 8) | (b->ptr[60] << 16)) == rgb(3));
    std::free(b);
}

TEST(ScrnBmp, BoundsOfAreaAndIndices)
{
    // a visible area beyond 640 x 480 is cut to it
    setup(1000, 2000);
    SCRNBMP *b = scrnbmp();
    CHECK(b != nullptr);
    if (b) {
        CHECK_EQ(b->ptr[18] | (b->ptr[19] << 8), 640);
        CHECK_EQ(b->ptr[22] | (b->ptr[23] << 8), 480);
        CHECK_EQ(b->size, 62u + 80u * 480u);
    }
    std::free(b);
    // mixed indices past the 170 entries count as index 0
    setup(2, 1);
    vq7_tram[1] = 200;
    b = scrnbmp();
    CHECK(b != nullptr);
    if (b) {
        CHECK_EQ(b->ptr[58] | (b->ptr[59] << 8) | (b->ptr[60] << 16), rgb(0));
    }
    std::free(b);
}

CHECK_MAIN
