// "font.tmp" is kept while its TrueType font stays the same and drawn again
// at the next start once the font appears or changes.
#include <cstring>

#include "cpucore.h"
#include "font/font.h"
#include "tests/font/fonthost.h"
#include "x/fileaccess.h"

namespace {

using namespace fonthost;

class FontCache : public HostFont {
protected:
    void SetUp() override
    {
        HostFont::SetUp();
        file_setcd((dir.string() + "/").c_str());
        font = dir / "default.ttf";
        tmp = dir / "font.tmp";
        fontmng_setdeffontname(font.c_str());
    }

    // One start: no font file of any other kind, so the 8x16 and kanji sets
    // come from font.tmp.
    void start()
    {
        font_initialize();
        font_load((dir / "font.bmp").c_str(), TRUE);
    }

    // A byte of the kanji cell 3441h in font.tmp, changed so that a reused
    // bitmap can be told from one drawn again.
    void mark()
    {
        std::vector<UINT8> b = readfile(tmp);
        b[markat] = 0x5a;
        std::ofstream(tmp, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                   (std::streamsize)b.size());
    }
    bool marked() { return readfile(tmp).at(markat) == 0x5a; }

    fs::path font;
    fs::path tmp;
    static constexpr size_t markat = 62 + (size_t)(2047 - 0x41 * 16 - 3) * 256 + (0x34 - 0x20) * 2;
};

TEST_F(FontCache, RedrawnWhenTheFontAppearsOrChanges)
{
    // first start without a TrueType font: the built-in font stands in
    start();
    ASSERT_TRUE(fs::exists(tmp));
    const Cell without = kanji(readfile(tmp), 0x3441);

    // the font added later is used at the next start
    fs::copy_file(IPAGOTHIC, font);
    start();
    const Cell with = kanji(readfile(tmp), 0x3441);
    EXPECT_NE(with.rows, without.rows) << with.picture(16);
    UINT8 *k = mem + FONTMEMORY + 0x41 * 0x1000 + (0x34 - 0x20) * 16;
    EXPECT_EQ(k[3], (UINT8)(with.rows[3] >> 8)) << "and loaded from it";

    // an unchanged font reuses the bitmap
    mark();
    start();
    EXPECT_TRUE(marked());
    EXPECT_EQ(k[3], (UINT8)~0x5a);

    // the same bytes with a new modification time
    fs::last_write_time(font, fs::last_write_time(font) + std::chrono::seconds(5));
    start();
    EXPECT_FALSE(marked());
    EXPECT_EQ(kanji(readfile(tmp), 0x3441).rows, with.rows);

    // another font file in its place
    mark();
    fs::copy_file(IPAPGOTHIC, font, fs::copy_options::overwrite_existing);
    start();
    EXPECT_FALSE(marked());

    // the font removed again: back to the built-in font
    mark();
    fs::remove(font);
    start();
    EXPECT_FALSE(marked());
    EXPECT_EQ(kanji(readfile(tmp), 0x3441).rows, without.rows);
}

TEST_F(FontCache, AMissingOrForeignStampRedraws)
{
    fs::copy_file(IPAGOTHIC, font);
    start();
    const fs::path stamp = dir / "font.tmp.stamp";
    ASSERT_TRUE(fs::exists(stamp));

    mark();
    fs::remove(stamp);
    start();
    EXPECT_FALSE(marked()) << "a bitmap without its stamp is drawn again";
    ASSERT_TRUE(fs::exists(stamp));

    // a stamp that only begins like the right one
    mark();
    std::vector<UINT8> s = readfile(stamp);
    s.push_back('x');
    std::ofstream(stamp, std::ios::binary).write(reinterpret_cast<const char *>(s.data()),
                                                 (std::streamsize)s.size());
    start();
    EXPECT_FALSE(marked());

    // font.tmp deleted by hand: made again even though its stamp matches
    fs::remove(tmp);
    start();
    EXPECT_TRUE(fs::exists(tmp));
}

}  // namespace
