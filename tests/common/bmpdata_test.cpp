/*
 * Checks the building and validation of BMP headers and the unpacking of compressed image data.
 * Headers come from bmpdata_setinfo through info(), and bmpfile() puts them into a whole file
 * image. The refusal tests then spoil one part of a good header or file and expect FAILURE.
 * Multi-byte fields are byte arrays in little-endian order, so put32 and get32 reach them on any
 * host.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/bmpdata.h"

namespace {

void put32(UINT8 *p, UINT32 v) {
    for (int i = 0; i < 4; i++) {
        p[i] = static_cast<UINT8>(v >> (i * 8));
    }
}

// The cast keeps a top byte of 80h or more from being shifted into the sign bit of an int.
UINT32 get32(const UINT8 *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<UINT32>(p[3]) << 24);
}

BMPINFO info(int width, int height, int bpp) {
    BMPINFO bi;
    const BMPDATA bd = {width, height, bpp};
    bmpdata_setinfo(&bi, &bd);
    return bi;
}

// Rows are padded to four bytes: 3 pixels of 24 bits are 9 bytes and take 12. A negative height
// counts by its absolute value, so 2 x -4 at 32 bits is 8 * 4 = 32 bytes.
TEST(BmpData, RowsAndSizes) {
    struct {
        int width, height, bpp;
        UINT align;
    } cases[] = {
        {640, 400, 1, 80},
        {3, 1, 24, 12},
        {1, 1, 1, 4},
        {5, 2, 4, 4},
        {7, 3, 8, 8},
        {2, -4, 32, 8},
    };
    for (const auto &c : cases) {
        const BMPINFO bi = info(c.width, c.height, c.bpp);
        EXPECT_EQ(bmpdata_getalign(&bi), c.align) << c.width << "x" << c.bpp;
        EXPECT_EQ(bmpdata_getdatasize(&bi), c.align * abs(c.height));
        EXPECT_EQ(get32(bi.biSizeImage), c.align * abs(c.height));
    }
}

TEST(BmpData, SetInfoAndHead) {
    BMPINFO bi = info(640, 400, 1);
    EXPECT_EQ(get32(bi.biSize), 40u);
    EXPECT_EQ(get32(bi.biClrUsed), 2u);
    EXPECT_EQ(get32(bi.biClrImportant), 2u);
    BMPFILE bf;
    // The filling shows that bfSize is really written as 0 and not just left alone.
    memset(&bf, 0xcc, sizeof(bf));
    // The offset is 14 + 40 bytes of headers and two palette entries of 4, which is 62; the pixels
    // are 80 * 400 = 32000.
    EXPECT_EQ(bmpdata_sethead(&bf, &bi), 62u + 32000u);
    EXPECT_EQ(bf.bfType[0], 'B');
    EXPECT_EQ(bf.bfType[1], 'M');
    EXPECT_EQ(get32(bf.bfSize), 0u);
    EXPECT_EQ(get32(bf.bfOffBits), 62u);

    const BMPINFO bi24 = info(3, 2, 24);
    EXPECT_EQ(get32(bi24.biClrUsed), 0u);
    EXPECT_EQ(bmpdata_sethead(nullptr, &bi24), 54u + 24u);

    BMPINFO bi8 = info(4, 1, 8);
    put32(bi8.biClrUsed, 10);       // fewer entries than the depth allows
    // The palette follows biClrUsed: 10 entries take 40 bytes, not the 1024 of a full 8-bit
    // palette.
    EXPECT_EQ(bmpdata_sethead(nullptr, &bi8), 54u + 40u + 4u);

    EXPECT_EQ(bmpdata_sethead(&bf, nullptr), 0u);
    EXPECT_EQ(bmpdata_setinfo(nullptr, nullptr), 0u);
}

TEST(BmpData, GetInfoAcceptsOnlyUsableHeaders) {
    BMPDATA bd;
    BMPINFO good = info(16, -8, 4);
    ASSERT_EQ(bmpdata_getinfo(&good, &bd), SUCCESS);
    EXPECT_EQ(bd.width, 16);
    EXPECT_EQ(bd.height, -8);
    EXPECT_EQ(bd.bpp, 4);

    struct {
        const char *why;
        void (*spoil)(BMPINFO *);
    } cases[] = {
        {"header size 108", [](BMPINFO *b) { put32(b->biSize, 108); }},
        {"compressed", [](BMPINFO *b) { put32(b->biCompression, 1); }},
        {"two planes", [](BMPINFO *b) { b->biPlanes[0] = 2; }},
        {"width 0", [](BMPINFO *b) { put32(b->biWidth, 0); }},
        {"negative width", [](BMPINFO *b) { put32(b->biWidth, 0xfffffff0); }},
        {"height 0", [](BMPINFO *b) { put32(b->biHeight, 0); }},
        {"data beyond 4 GB", [](BMPINFO *b) {
             // A single row is already about 8 GB, more than a 32-bit size can hold.
             put32(b->biWidth, 0x7fffffff);
             b->biBitCount[0] = 32;
         }},
        {"lowest height", [](BMPINFO *b) {
             // As a signed number this is the lowest int, whose absolute value does not fit an
             // int.
             put32(b->biHeight, 0x80000000);
             put32(b->biWidth, 0x100);
         }},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case keeps one fault from hiding another.
        BMPINFO bi = good;
        c.spoil(&bi);
        EXPECT_EQ(bmpdata_getinfo(&bi, &bd), FAILURE) << c.why;
    }
    EXPECT_EQ(bmpdata_getinfo(nullptr, &bd), FAILURE);
}

std::vector<UINT8> bmpfile(int width, int height, int bpp) {
    BMPINFO bi = info(width, height, bpp);
    BMPFILE bf;
    // The returned size covers headers, palette and pixels, so it is the length of the whole file.
    // The palette and pixels stay zero.
    const UINT size = bmpdata_sethead(&bf, &bi);
    std::vector<UINT8> file(size);
    memcpy(file.data(), &bf, sizeof(bf));
    memcpy(file.data() + sizeof(bf), &bi, sizeof(bi));
    return file;
}

TEST(BmpData, CheckFileRefusesWhatDoesNotFit) {
    BMPDATA bd;
    std::vector<UINT8> f = bmpfile(2048, 2048, 1);
    ASSERT_EQ(bmpdata_checkfile(f.data(), static_cast<UINT>(f.size()), &bd), SUCCESS);
    EXPECT_EQ(bd.width, 2048);
    EXPECT_EQ(bd.height, 2048);
    EXPECT_EQ(bd.bpp, 1);

    // One missing byte of pixel data is enough to refuse the file.
    EXPECT_EQ(bmpdata_checkfile(f.data(), static_cast<UINT>(f.size()) - 1, &bd), FAILURE);
    // The two headers need 14 + 40 = 54 bytes.
    EXPECT_EQ(bmpdata_checkfile(f.data(), 53, &bd), FAILURE);
    EXPECT_EQ(bmpdata_checkfile(nullptr, 100, &bd), FAILURE);

    std::vector<UINT8> magic = f;
    magic[1] = 'A';
    EXPECT_EQ(bmpdata_checkfile(magic.data(), static_cast<UINT>(magic.size()), &bd), FAILURE);

    std::vector<UINT8> farpixels = f;
    // Offset 10 is bfOffBits. The value is so high that adding the data size to it would wrap
    // around in 32 bits.
    put32(farpixels.data() + 10, 0xfffffff0);      // offset past the end
    EXPECT_EQ(bmpdata_checkfile(farpixels.data(), static_cast<UINT>(farpixels.size()), &bd),
              FAILURE);

    std::vector<UINT8> palette = bmpfile(4, 4, 8);
    put32(palette.data() + 10, 54);                // pixels would overlap the 256 colours
    EXPECT_EQ(bmpdata_checkfile(palette.data(), static_cast<UINT>(palette.size()), &bd),
              FAILURE);

    std::vector<UINT8> tall = bmpfile(8, 1, 24);
    // Offset 22 is biHeight. At 24 bytes a row the size is 600000000h, whose low 32 bits are 0, so
    // a truncated product would seem to fit.
    put32(tall.data() + 22, 0x40000000);           // height far beyond the data
    EXPECT_EQ(bmpdata_checkfile(tall.data(), static_cast<UINT>(tall.size()), &bd), FAILURE);
}

TEST(BmpData, LzxUnpacks) {
    // literal A, then a reference of length 3 at distance 1
    const UINT8 stream[] = {0x40, 'A', 0x00, 0x02};
    // Control bits are taken from the top, 0 for a literal and 1 for a reference. With 2 length
    // bits, 0002h means length 2 + 1 and distance 0 + 1, which repeats the A three times.
    UINT8 *out = bmpdata_lzx(2, 4, stream);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(memcmp(out, "AAAA", 4), 0);
    // The unpacked buffer belongs to the caller and is released with free.
    free(out);

    // a second control byte, and a reference cut at the requested size
    const UINT8 img[] = {14, 0, 0, 3,
                         0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x00, 0x1b,
                         0x40, 'z', 0x00, 0x07};
    // The header gives size 14 and 3 length bits. 001Bh is length 4 at distance 4, copying defg;
    // 0007h asks for 8 bytes, but only two are left after the z.
    out = bmpdata_solvedata(img);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(memcmp(out, "abcdefgdefgzzz", 14), 0);
    free(out);
}

TEST(BmpData, LzxRefusesReferencesBeforeTheOutput) {
    const UINT8 first[] = {0x80, 0x00, 0x00};      // a reference before any byte
    EXPECT_EQ(bmpdata_lzx(2, 4, first), nullptr);
    // With 2 length bits, 0004h is length 1 at distance 2, one byte before the start of the
    // output.
    const UINT8 far[] = {0x40, 'A', 0x00, 0x04};   // distance 2 after one byte
    EXPECT_EQ(bmpdata_lzx(2, 4, far), nullptr);
    EXPECT_EQ(bmpdata_solvedata(nullptr), nullptr);
}

}  // namespace
