// Font area loaders: choosing the reader, whole-file checks, fallbacks, the
// built-in glyphs and the text capture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cpucore.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "io/cgrom.h"
#include "vram/le.h"
#include "x/fileaccess.h"

namespace {

namespace fs = std::filesystem;

// Writes font files of known content, loads them and checks single bytes of the font area in
// emulated memory. Each FontTest gets its own directory with "roms" for the files passed to
// font_load and "cfg" as the current folder, where fallbacks are looked up; font_load then fills
// the area that font() reads. HookFontTest works the other way round: it feeds font addresses to
// the text capture and collects the lines that come out.
class FontTest : public ::testing::Test {
protected:
    // The process number in the name keeps test programs running side by side apart. The font area
    // is global memory, so it is zeroed before font_initialize to remove glyphs of the previous
    // test.
    void SetUp() override {
        dir = fs::path(VQ7_BINARY_DIR) / ("fonttest_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "cfg");
        fs::create_directories(dir / "roms");
        file_setcd(((dir / "cfg").string() + "/").c_str());
        std::memset(mem + FONTMEMORY, 0, FONTMEMORY_SIZE);
        font_initialize();
    }
    void TearDown() override { fs::remove_all(dir); }

    static void writefile(const fs::path &p, const std::vector<UINT8> &data) {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char *>(data.data()), (std::streamsize)data.size());
    }

    // A FONT.BMP whose pixel bytes are all `fill` (set bits are background).
    static std::vector<UINT8> fontbmp(UINT8 fill, UINT32 imagesize = 0x80000, SINT32 height = 2048) {
        // 2048 x 2048 pixels at one bit are 256 x 2048 = 80000h bytes, behind 62 bytes of headers
        // and palette. The size and height arguments change only the header fields, never the real
        // length, so a test can make the two disagree.
        std::vector<UINT8> f(62 + 0x80000, fill);
        std::memset(f.data(), 0, 62);
        f[0] = 'B';
        f[1] = 'M';
        le32_store(&f[2], (UINT32)f.size());
        le32_store(&f[10], 62);
        le32_store(&f[14], 40);
        le32_store(&f[18], 2048);
        le32_store(&f[22], (UINT32)height);
        le16_store(&f[26], 1);
        le16_store(&f[28], 1);
        le32_store(&f[34], imagesize);
        f[58] = f[59] = f[60] = 0xff;    // palette entry 1: white
        return f;
    }

    static UINT8 font(UINT32 off) { return mem[FONTMEMORY + off]; }
    // The low byte selects a block of 1000h and the high byte less 20h a slot of 10h within it:
    // 3021h gives 21000h + 100h = 21100h. That is the left half; the right half lies 800h further
    // on.
    static UINT32 kanji(UINT jis) { return ((jis & 0x7f) << 12) | ((((jis >> 8) - 0x20) & 0x7f) << 4); }

    fs::path dir;
};

TEST_F(FontTest, UnknownNameWithoutForceTouchesNothing) {
    mem[FONTMEMORY + kanji(0x3021)] = 0x5a;
    EXPECT_EQ(font_load((dir / "roms" / "x.dat").c_str(), FALSE), FONTTYPE_NONE);
    EXPECT_EQ(font(kanji(0x3021)), 0x5a);
    // Slot 56h belongs to first byte 76h, so this is the cell of 7621h. Forced loading clears the
    // ordinary kanji around it but must step over it.
    mem[FONTMEMORY + 0x21 * 0x1000 + 0x560] = 0x77;    // a user-defined piece
    EXPECT_EQ(font_load((dir / "roms" / "x.dat").c_str(), TRUE), FONTTYPE_NONE);
    EXPECT_EQ(font(kanji(0x3021)), 0x00) << "the kanji blocks are cleared";
    EXPECT_EQ(font(0x21 * 0x1000 + 0x560), 0x77) << "user-defined characters survive";
    EXPECT_EQ(font(FONTADR_ANK8 + 'A' * 16), fontdata_8['A' * 8]);
    EXPECT_EQ(font(FONTADR_ANK16 + 'A' * 16 + 2), fontdata_8['A' * 8 + 1]) << "the 8x16 set doubles the 8x8 lines";
}

TEST_F(FontTest, FontBmpHeaderChecks) {
    struct Case {
        UINT32 imagesize;
        SINT32 height;
        bool loads;
    };
    const Case cases[] = {{0x80000, 2048, true}, {0, 2048, false}, {0x80000, -2048, false}, {0x80000, 2047, false}};
    for (const Case &c : cases) {
        // Without this, the glyph loaded by the first case would still be there when the refused
        // ones are checked.
        std::memset(mem + FONTMEMORY, 0, FONTMEMORY_SIZE);
        writefile(dir / "roms" / "f.bmp", fontbmp(0x00, c.imagesize, c.height));
        // The type is the same whether or not the pixels were accepted, so only the font area
        // tells if the load worked.
        EXPECT_EQ(font_load((dir / "roms" / "f.bmp").c_str(), TRUE), FONTTYPE_PC98);
        // Pixel bytes of 00h are all ink and arrive inverted as FFh.
        EXPECT_EQ(font(kanji(0x3021)), c.loads ? 0xff : 0x00) << c.imagesize << " " << c.height;
        EXPECT_EQ(font(kanji(0x7621)), 0x00) << "user-defined rows are never read";
    }
    std::vector<UINT8> shortfile = fontbmp(0x00);
    shortfile.resize(shortfile.size() - 1);
    writefile(dir / "roms" / "f.bmp", shortfile);
    std::memset(mem + FONTMEMORY, 0, FONTMEMORY_SIZE);
    font_load((dir / "roms" / "f.bmp").c_str(), TRUE);
    EXPECT_EQ(font(kanji(0x3021)), 0x00) << "a short pixel array loads nothing";
}

TEST_F(FontTest, FontBmpLayout) {
    std::vector<UINT8> f = fontbmp(0xff);
    // image row y from the top, byte column x: file row 2047 - y
    auto px = [&](int y, int x) -> UINT8 & { return f[62 + (size_t)(2047 - y) * 256 + x]; };
    // Clear bits are ink, so the wanted pattern is stored inverted. An ANK glyph sits in the
    // column of its code; a kanji takes two columns from 2 x (first byte - 20h), in rows starting
    // at 16 x second byte.
    px(3, 'A') = (UINT8)~0x3c;                  // ANK 41h line 3
    px(16 * 0x21 + 5, 2 * 0x10) = (UINT8)~0x81; // kanji 3021h (slot 10h, block 21h) left, line 5
    px(16 * 0x21 + 5, 2 * 0x10 + 1) = (UINT8)~0x42;
    writefile(dir / "roms" / "f.bmp", f);
    font_load((dir / "roms" / "f.bmp").c_str(), TRUE);
    EXPECT_EQ(font(FONTADR_ANK16 + 'A' * 16 + 3), 0x3c);
    EXPECT_EQ(font(kanji(0x3021) + 5), 0x81);
    EXPECT_EQ(font(kanji(0x3021) + 0x800 + 5), 0x42);
    EXPECT_EQ(font(FONT_BLANK), 0x00);
}

TEST_F(FontTest, FontRomMustBeWhole) {
    // 1800h bytes of one-byte sets, then 92 rows of 96 glyphs with 32 bytes each.
    std::vector<UINT8> rom(0x46800, 0);
    rom['A' * 8 + 1] = 0x11;                              // 8x8
    rom[0x800 + 'A' * 16 + 4] = 0x22;                     // 8x16 low half
    // 1800h + 15 x 3072 + 32 + 16 + 2 = 52274. A glyph stores its 16 left bytes first and then its
    // 16 right ones, hence the + 16.
    rom[0x1800 + (0x30 - 0x21) * 3072 + (0x21 - 0x20) * 32 + 16 + 2] = 0x33;    // 3021h right, line 2
    writefile(dir / "roms" / "FONT.ROM", std::vector<UINT8>(rom.begin(), rom.end() - 1));
    font_load((dir / "roms" / "FONT.ROM").c_str(), TRUE);
    EXPECT_EQ(font(FONTADR_ANK16 + 'A' * 16 + 4), fontdata_8['A' * 8 + 2]) << "short: the built-in set stays";
    EXPECT_EQ(font(kanji(0x3021) + 0x800 + 2), 0x00);
    writefile(dir / "roms" / "font.rom", rom);
    EXPECT_EQ(font_load((dir / "roms" / "font.rom").c_str(), TRUE), FONTTYPE_V98);
    // The ROM packs 8x8 glyphs 8 bytes apart, but the font area gives each code 16, so the same
    // line sits at another multiple.
    EXPECT_EQ(font(FONTADR_ANK8 + 'A' * 16 + 1), 0x11);
    EXPECT_EQ(font(FONTADR_ANK16 + 'A' * 16 + 4), 0x22);
    EXPECT_EQ(font(kanji(0x3021) + 0x800 + 2), 0x33);
}

TEST_F(FontTest, Kanji1RomGetsTheBuiltInHalfWidthRows) {
    std::vector<UINT8> rom(0x20000, 0);
    rom[0x1000 + 'B' * 8] = 0x44;    // 8x8 from 1000h
    // 3021h: rows 30h-37h use q = 2: g x 8000h + n x 32 + (s AND 7) x 400h + 2 x 2000h
    rom[1 * 0x8000 + 1 * 32 + 0 * 0x400 + 2 * 0x2000 + 2 * 3] = 0x55;
    writefile(dir / "roms" / "KANJI1.ROM", rom);
    EXPECT_EQ(font_load((dir / "roms" / "KANJI1.ROM").c_str(), TRUE), FONTTYPE_PC88);
    EXPECT_EQ(font(FONTADR_ANK8 + 'B' * 16), 0x44);
    EXPECT_EQ(font(kanji(0x3021) + 3), 0x55);
    // The built-in table starts at second byte 21h with 16 bytes per glyph, which puts 2941h at
    // 20h x 16 = 512.
    EXPECT_EQ(0, std::memcmp(mem + FONTMEMORY + kanji(0x2941), fontdata_29 + (0x41 - 0x21) * 16, 16))
        << "row 29h from the built-in glyphs";
    EXPECT_EQ(font(kanji(0x2c24)), fontdata_2c[0]);
}

TEST_F(FontTest, FontTmpIsNotReadWhenEverythingLoaded) {
    writefile(dir / "roms" / "f.bmp", fontbmp(0x00));
    // The two bitmaps are opposites: had this one been read, the kanji would come out as 00h
    // instead of FFh.
    writefile(dir / "cfg" / "font.tmp", fontbmp(0xff));
    font_load((dir / "roms" / "f.bmp").c_str(), TRUE);
    EXPECT_EQ(font(kanji(0x3021)), 0xff);
    EXPECT_TRUE(fs::exists(dir / "cfg" / "font.tmp"));

    // with nothing else, the leftovers come from font.tmp
    writefile(dir / "cfg" / "font.tmp", fontbmp(0xf0));
    std::memset(mem + FONTMEMORY, 0, FONTMEMORY_SIZE);
    font_load((dir / "roms" / "none.bmp").c_str(), TRUE);
    EXPECT_EQ(font(kanji(0x3021)), 0x0f);
}

TEST_F(FontTest, ConfigFolderFallbacks) {
    // Only the config folder holds a usable file here, so the value must come from there although
    // the name passed to font_load is unknown.
    std::vector<UINT8> rom(0x46800, 0);
    rom[0x1800 + (0x30 - 0x21) * 3072 + (0x21 - 0x20) * 32] = 0x66;
    writefile(dir / "cfg" / "FONT.ROM", rom);
    font_load((dir / "roms" / "unknown.xyz").c_str(), TRUE);
    EXPECT_EQ(font(kanji(0x3021)), 0x66);
}

TEST_F(FontTest, BlockGraphics) {
    font_setchargraph(FALSE);
    EXPECT_EQ(font(FONTADR_CHRG16 + 0x11 * 16 + 0), 0xff);
    EXPECT_EQ(font(FONTADR_CHRG16 + 0x11 * 16 + 4), 0x00);
    EXPECT_EQ(font(FONTADR_CHRG8 + 0x80 * 16 + 6), 0x0f);
    EXPECT_EQ(font(FONTADR_CHRG16 + 0xf2 * 16 + 0), 0x00) << "F2h loses its first lines";
    EXPECT_EQ(font(FONTADR_CHRG16 + 0xf2 * 16 + 2), 0x0f);
    font_setchargraph(TRUE);
    EXPECT_EQ(font(FONTADR_CHRG16 + 0xf2 * 16 + 0), 0x0f);
}

class HookFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        lines.clear();
        hf_enable = 1;
        hook_fontrom_setoutput([](const char *text) { lines.emplace_back(text); });
    }
    // Flushed while the output is still set, so that text left in the buffer cannot turn up in the
    // next test.
    void TearDown() override {
        hook_fontrom_flush();
        hf_enable = 0;
        hook_fontrom_setoutput(nullptr);
    }
    static void ank(UINT8 c) { hook_fontrom(FONTADR_ANK16 + c * 16); }
    // Static because the output callback captures nothing and so has no fixture object to reach.
    static std::vector<std::string> lines;
};

std::vector<std::string> HookFontTest::lines;

TEST_F(HookFontTest, SpacesRightHalvesAndMixedSets) {
    // The first space is kept and the run then ends the line, giving "ab "; the other two spaces
    // appear in neither line.
    for (const char *p = "ab   c"; *p; p++) {
        ank((UINT8)*p);
    }
    hook_fontrom(0x24000 + 0x800 + 0x02 * 16);    // a right half: ignored
    // Block 24h is the second byte and slot 2 the first byte less 20h, hence 2224h. The address
    // with 800h added is the same character's right half and would otherwise record it twice.
    hook_fontrom(0x24000 + 0x02 * 16);            // JIS 2224h, left half
    hook_fontrom_flush();
    ASSERT_EQ(lines.size(), 2u) << "a run of spaces flushes";
    EXPECT_EQ(lines[0], "ab ");
    EXPECT_EQ(lines[1], "c\xe2\x96\xb3") << "one-byte characters, then a two-byte one";
    lines.clear();
    ank('x');
    hook_fontrom_flush();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "x") << "converted in the set the previous buffer ended in";
    // Switched off before the character is fed, so neither it nor the flush may add a line.
    hf_enable = 0;
    ank('y');
    hook_fontrom_flush();
    EXPECT_EQ(lines.size(), 1u) << "nothing while the capture is off";
}

}  // namespace
