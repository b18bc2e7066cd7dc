// A guest program on the built-in GD54xx in the headless machine: relay,
// two 256-colour modes, a transfer-engine fill and the hardware cursor, read
// back from the machine's screenshot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes readfile(const std::string &path)
{
    Bytes b;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return b;
    }
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        b.push_back((unsigned char)c);
    }
    std::fclose(f);
    return b;
}

void writefile(const std::string &path, const Bytes &b)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
}

struct RGB {
    int r, g, b;
    bool operator==(const RGB &o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<RGB> px;
    RGB at(int x, int y) const { return px[(size_t)y * width + x]; }
};

unsigned le32(const Bytes &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((unsigned)b[at + 3] << 24);
}

Picture readbmp(const Bytes &b)
{
    Picture p;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | (b[29] << 8)) != 24) {
        return p;
    }
    p.width = (int)le32(b, 18);
    p.height = (int)le32(b, 22);
    const size_t row = ((size_t)p.width * 3 + 3) & ~(size_t)3;
    if (b.size() < le32(b, 10) + row * p.height) {
        p.width = p.height = 0;
        return p;
    }
    p.px.resize((size_t)p.width * p.height);
    for (int y = 0; y < p.height; y++) {
        const unsigned char *r = b.data() + le32(b, 10) + row * (p.height - 1 - y);
        for (int x = 0; x < p.width; x++) {
            p.px[(size_t)y * p.width + x] = RGB{r[x * 3 + 2], r[x * 3 + 1], r[x * 3]};
        }
    }
    return p;
}

// The picture the guest draws, from the chip's rules: video memory cleared
// by the processor reset of the boot (colour 0), the pattern F0h expanded into the rectangle (foreground for
// the first four pixels of every eight), the cursor in hidden colour 15.
// A rectangle filled at a linear video-memory address with its own pitch.
struct Fill {
    int addr, pitch, w, h;
};

struct Scene {
    int width, height;
    std::vector<Fill> fills;    // in drawing order
    int cx, cy;
};

RGB expected(const Scene &s, int x, int y)
{
    const RGB background{0, 0, 0x80};
    const RGB red{0xfc, 0, 0};
    const RGB green{0, 0xfc, 0};
    const RGB yellow{0xff, 0xff, 0};
    if (x >= s.cx && x < s.cx + 32 && y >= s.cy && y < s.cy + 32) {
        return yellow;
    }
    const int at = y * s.width + x;
    RGB c = background;
    for (const Fill &f : s.fills) {
        const int rel = at - f.addr;
        if (rel >= 0 && rel / f.pitch < f.h && rel % f.pitch < f.w) {
            c = ((rel % f.pitch) & 7) < 4 ? red : green;
        }
    }
    return c;
}

class WabGuest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("wabguest." + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        Bytes boot = readfile(std::string(VQ7_GUEST_DIR) + "/wab/wabdraw.bin");
        ASSERT_EQ(boot.size(), 1024u);
        boot.resize(77 * 2 * 8 * 1024, 0);
        writefile(dir / "boot.hdm", boot);
        const std::string cfg = "[Vornhallowmarzel_IA32]\nUSE_CLGD=true\nCLGDTYPE=91\nWAB_ANSW=1\n";
        writefile(dir / "vq7.cfg", Bytes(cfg.begin(), cfg.end()));
        ASSERT_TRUE(std::filesystem::exists(std::string(VQ7_BINARY_DIR) + "/bin/vq7headless"));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The guest starts after about 200 frames of the boot.
    Picture run(int frames)
    {
        const std::string shot = (dir / ("shot" + std::to_string(frames) + ".bmp")).string();
        const std::string cmd = std::string(VQ7_BINARY_DIR) + "/bin/vq7headless --config '" +
                                (dir / "vq7.cfg").string() + "' --fdd '" + (dir / "boot.hdm").string() +
                                "' --frames " + std::to_string(frames) + " --screenshot '" + shot + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return readbmp(readfile(shot));
    }

    static void compare(const Picture &p, const Scene &s)
    {
        ASSERT_EQ(p.width, s.width);
        ASSERT_EQ(p.height, s.height);
        int wrong = 0;
        for (int y = 0; y < p.height; y++) {
            for (int x = 0; x < p.width; x++) {
                const RGB want = expected(s, x, y);
                const RGB got = p.at(x, y);
                if (!(got == want) && wrong++ < 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << ","
                                  << got.b << ", expected " << want.r << "," << want.g << "," << want.b;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::filesystem::path dir;
};

TEST_F(WabGuest, FillAndCursorAt640x480)
{
    compare(run(250), Scene{640, 480, {{50 * 640 + 100, 640, 200, 100}}, 320, 240});
}

TEST_F(WabGuest, FillAndClippedCursorAt1024x768)
{
    // the first picture's rectangle stays in video memory
    compare(run(300), Scene{1024, 768, {{50 * 640 + 100, 640, 200, 100}, {500 * 1024 + 600, 1024, 300, 200}}, 1000, 736});
}

}  // namespace
