// Shared by the tests that draw "font.tmp" from the installed IPA Gothic
// font: where the font is, and the cells of a FONT.BMP image.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/vq7types.h"
#include "x/fontmng.h"

namespace fonthost {

namespace fs = std::filesystem;

// Installed by scripts/install-deps.sh (fonts-ipafont-gothic).
inline const char *const IPAGOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const char *const IPAPGOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

inline std::vector<UINT8> readfile(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<UINT8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One 16-row cell of the image, top row first; each row as 8 or 16 bits
// with ink set (the file stores ink as clear bits, bottom row first).
struct Cell {
    std::array<UINT, 16> rows{};
    int top() const
    {
        for (int y = 0; y < 16; y++) {
            if (rows[y]) {
                return y;
            }
        }
        return -1;
    }
    int bottom() const
    {
        for (int y = 15; y >= 0; y--) {
            if (rows[y]) {
                return y;
            }
        }
        return -1;
    }
    std::string picture(int bits) const
    {
        std::string s;
        for (int y = 0; y < 16; y++) {
            s += (y < 10 ? " " : "") + std::to_string(y) + " ";
            for (int x = bits - 1; x >= 0; x--) {
                s += (rows[y] >> x) & 1 ? '#' : '.';
            }
            s += '\n';
        }
        return s;
    }
};

inline UINT8 ink(const std::vector<UINT8> &bmp, UINT col, UINT row)
{
    return (UINT8)~bmp[62 + (size_t)(2047 - row) * 256 + col];
}

// The 8x16 ANK pattern of a one-byte code.
inline Cell ank(const std::vector<UINT8> &bmp, UINT code)
{
    Cell c;
    for (UINT y = 0; y < 16; y++) {
        c.rows[y] = ink(bmp, code, y);
    }
    return c;
}

// The 16x16 pattern of a JIS code (first byte high).
inline Cell kanji(const std::vector<UINT8> &bmp, UINT jis)
{
    Cell c;
    const UINT col = ((jis >> 8) - 0x20) * 2;
    for (UINT y = 0; y < 16; y++) {
        const UINT row = (jis & 0xff) * 16 + y;
        c.rows[y] = ((UINT)ink(bmp, col, row) << 8) | ink(bmp, col + 1, row);
    }
    return c;
}

// SDL and the font manager, once per test program.
class HostFont : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SDL_Init(0);
        ASSERT_EQ(fontmng_init(), SUCCESS);
    }
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(IPAGOTHIC)) << IPAGOTHIC << " is missing: run scripts/install-deps.sh";
        dir = fs::temp_directory_path() / ("vq7fonthost_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

}  // namespace fonthost
