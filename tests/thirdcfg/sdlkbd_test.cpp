// SDL key symbols to PC-98 key codes: both tables, F12 and the edges.
#include "check.h"
#include "sdlfakes.h"
#include "thirdcfg/sdlkbd.h"

namespace {

// The code one key press sends, or -1.
int press(UINT sym)
{
    // Clearing first makes entry 0 the code of this press. The -1 is needed because 0x00 is a real
    // code, sent for symbol 27.
    sdlfake::sent.clear();
    sdlkbd_keydown(sym);
    return sdlfake::sent.empty() ? -1 : sdlfake::sent[0];
}

int release(UINT sym)
{
    sdlfake::sent.clear();
    sdlkbd_keyup(sym);
    return sdlfake::sent.empty() ? -1 : sdlfake::sent[0];
}

// Counts the table entries in use; 0xff marks a symbol without a key.
int mapped(void)
{
    int n = 0;
    for (UINT8 c : keytbl) {
        n += (c != 0xff);
    }
    return n;
}

} // namespace

TEST(SdlKbd, Table106)
{
    sdlfake::clear();
    vq7oscfg = {};
    sdlkbd_initialize();
    CHECK_EQ(sdlfake::repeatdelay, 500);
    CHECK_EQ(sdlfake::repeatinterval, 40);
    // Several symbols may share a code: 303 and 304 both send 0x70.
    const struct {
        UINT sym;
        int code;
    } rows[] = {
        {27, 0x00}, {49, 0x01}, {57, 0x09}, {48, 0x0a}, {45, 0x0b}, {94, 0x0c}, {92, 0x0d},
        {8, 0x0e}, {9, 0x0f}, {113, 0x10}, {112, 0x19}, {64, 0x1a}, {91, 0x1b}, {13, 0x1c},
        {97, 0x1d}, {108, 0x25}, {59, 0x26}, {58, 0x27}, {93, 0x28}, {122, 0x29}, {109, 0x2f},
        {44, 0x30}, {46, 0x31}, {47, 0x32}, {19, 0x33}, {32, 0x34}, {280, 0x36}, {281, 0x37},
        {277, 0x38}, {127, 0x39}, {273, 0x3a}, {276, 0x3b}, {275, 0x3c}, {274, 0x3d},
        {278, 0x3e}, {279, 0x3f}, {269, 0x40}, {267, 0x41}, {263, 0x42}, {265, 0x44},
        {268, 0x45}, {260, 0x46}, {262, 0x48}, {270, 0x49}, {257, 0x4a}, {259, 0x4c},
        {256, 0x4e}, {266, 0x50}, {318, 0x60}, {316, 0x61}, {282, 0x62}, {291, 0x6b},
        {303, 0x70}, {304, 0x70}, {301, 0x71}, {307, 0x73}, {308, 0x73}, {305, 0x74}, {306, 0x74},
        // no rows: F11, keypad enter, num lock, equals, quote
        {292, -1}, {271, -1}, {300, -1}, {61, -1}, {39, -1}, {0, -1},
    };
    for (const auto &r : rows) {
        char what[16];
        std::snprintf(what, sizeof(what), "(sym %u)", r.sym);
        CHECK_EQ_MSG(press(r.sym), r.code, what);
        // A release sends the press code with bit 7 set, 0x1c becoming 0x9c. An unmapped symbol
        // must stay silent on release too.
        CHECK_EQ_MSG(release(r.sym), r.code < 0 ? -1 : (r.code | 0x80), what);
    }
    // The total catches stray or lost entries that the rows do not list.
    CHECK_EQ(mapped(), 97);
}

TEST(SdlKbd, Table101)
{
    sdlfake::clear();
    vq7oscfg = {};
    // Has to be set before sdlkbd_initialize, which picks the table.
    vq7oscfg.KEYBOARD = 1;
    sdlkbd_initialize();
    // The same symbol can differ between the tables: 91 sends 0x1a here but 0x1b in the other, and
    // 94 sends nothing.
    const struct {
        UINT sym;
        int code;
    } rows[] = {
        {61, 0x0c}, {91, 0x1a}, {93, 0x1b}, {39, 0x27}, {94, -1}, {64, -1}, {58, -1}, {19, -1},
        {27, 0x00}, {59, 0x26}, {13, 0x1c}, {316, 0x61},
    };
    for (const auto &r : rows) {
        CHECK_EQ(press(r.sym), r.code);
    }
    CHECK_EQ(mapped(), 95);
}

TEST(SdlKbd, F12AndEdges)
{
    sdlfake::clear();
    vq7oscfg = {};
    sdlkbd_initialize();
    // Indexed by F12KEY; settings 0 and 5 send nothing.
    const int codes[] = {-1, 0x61, 0x60, 0x4d, 0x4f, -1};
    for (UINT setting = 0; setting <= 5; setting++) {
        // Changed without a new initialize, so the setting must be read at each key event.
        vq7oscfg.F12KEY = static_cast<UINT8>(setting);
        CHECK_EQ(press(293), codes[setting]);
        CHECK_EQ(release(293), codes[setting] < 0 ? -1 : (codes[setting] | 0x80));
    }
    vq7oscfg.F12KEY = 2;
    CHECK_EQ(press(293), 0x60);
    CHECK_EQ(release(293), 0xe0);
    // Symbols without a code, even one as large as 100000, must send nothing.
    CHECK_EQ(press(323), -1);
    CHECK_EQ(press(100000), -1);
    CHECK_EQ(press(322), -1);
    // All four possible F12 codes are released, although the setting is 2, so a key held while the
    // setting changed cannot stay down.
    sdlkbd_resetf12();
    CHECK_EQ(sdlfake::released.size(), 4u);
    const int want[] = {0x61, 0x60, 0x4d, 0x4f};
    // The second bound keeps the loop inside the vector when the size check above has failed.
    for (size_t i = 0; i < 4 && i < sdlfake::released.size(); i++) {
        CHECK_EQ(sdlfake::released[i], want[i]);
    }
}

CHECK_MAIN
