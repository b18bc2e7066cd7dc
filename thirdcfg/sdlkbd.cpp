// SDL key mapping: the 106-key or 101-key table, F12 as one of four keys.
#include "thirdcfg/sdlkbd.h"

#include <array>
#include <cstring>

#include "keystat.h"
#include "thirdcfg/sdl12.h"
#include "x/oscfg.h"

// Turns SDL key symbols into machine key codes and hands them to keystat. Initialization fills
// keytbl from one of two layouts; press and release then go through the same lookup, a release
// carrying bit 7. F12 bypasses the table and follows the setting read at each event.
// Initialization has to run before the first key, since a zeroed table would give unmapped keys
// 0x00, the code of symbol 27.
UINT8 keytbl[SDLKBD_KEYS];

namespace {

struct SDLCNV {
    SINT16 sdlkey;
    UINT16 keycode;
};

constexpr UINT8 NOKEY = 0xff;

constexpr SDLCNV sdlcnv106[] = {
    {27, 0x00}, {49, 0x01}, {50, 0x02}, {51, 0x03}, {52, 0x04}, {53, 0x05}, {54, 0x06},
    {55, 0x07}, {56, 0x08}, {57, 0x09}, {48, 0x0a}, {45, 0x0b}, {94, 0x0c}, {92, 0x0d},
    {8, 0x0e}, {9, 0x0f}, {113, 0x10}, {119, 0x11}, {101, 0x12}, {114, 0x13}, {116, 0x14},
    {121, 0x15}, {117, 0x16}, {105, 0x17}, {111, 0x18}, {112, 0x19}, {64, 0x1a}, {91, 0x1b},
    {13, 0x1c}, {97, 0x1d}, {115, 0x1e}, {100, 0x1f}, {102, 0x20}, {103, 0x21}, {104, 0x22},
    {106, 0x23}, {107, 0x24}, {108, 0x25}, {59, 0x26}, {58, 0x27}, {93, 0x28}, {122, 0x29},
    {120, 0x2a}, {99, 0x2b}, {118, 0x2c}, {98, 0x2d}, {110, 0x2e}, {109, 0x2f}, {44, 0x30},
    {46, 0x31}, {47, 0x32}, {19, 0x33}, {32, 0x34}, {280, 0x36}, {281, 0x37}, {277, 0x38},
    {127, 0x39}, {273, 0x3a}, {276, 0x3b}, {275, 0x3c}, {274, 0x3d}, {278, 0x3e}, {279, 0x3f},
    {269, 0x40}, {267, 0x41}, {263, 0x42}, {264, 0x43}, {265, 0x44}, {268, 0x45}, {260, 0x46},
    {261, 0x47}, {262, 0x48}, {270, 0x49}, {257, 0x4a}, {258, 0x4b}, {259, 0x4c}, {256, 0x4e},
    {266, 0x50}, {318, 0x60}, {316, 0x61}, {282, 0x62}, {283, 0x63}, {284, 0x64}, {285, 0x65},
    {286, 0x66}, {287, 0x67}, {288, 0x68}, {289, 0x69}, {290, 0x6a}, {291, 0x6b}, {303, 0x70},
    {304, 0x70}, {301, 0x71}, {307, 0x73}, {308, 0x73}, {305, 0x74}, {306, 0x74},
};
// Two of the 97 rows are dropped for the 101-key layout, which gives the 95 used below.
static_assert(sizeof(sdlcnv106) / sizeof(sdlcnv106[0]) == 97);

// The 101-key table: the same keys by position on a US layout, with '=' in
// CARET's place, '[' and ']' one key left and the quote key as ':'; AT and
// PAUSE have no row.
constexpr std::array<SDLCNV, 95> make101(void)
{
    std::array<SDLCNV, 95> t{};
    size_t n = 0;
    for (const SDLCNV &row : sdlcnv106) {
        SDLCNV r = row;
        switch (row.sdlkey) {
        case 94:    // CARET
            r = {61, 0x0c};
            break;
        case 91:    // LEFTBRACKET
            r = {91, 0x1a};
            break;
        case 58:    // COLON
            r = {39, 0x27};
            break;
        case 93:    // RIGHTBRACKET
            r = {93, 0x1b};
            break;
        case 64:    // AT
        case 19:    // PAUSE
            // Skips the whole row: continue leaves the switch and the append below, so n does not
            // advance.
            continue;
        default:
            break;
        }
        t[n++] = r;
    }
    if (n != t.size()) {
        throw "the 101-key table has 95 rows";     // stops the constant evaluation
    }
    return t;
}

constexpr std::array<SDLCNV, 95> sdlcnv101 = make101();

// Indexed by F12KEY minus 1: setting 1 sends 0x61, setting 4 sends 0x4f.
constexpr UINT8 f12keys[4] = {0x61, 0x60, 0x4d, 0x4f};

// The code a key symbol sends, or NOKEY.
UINT8 getcode(UINT key)
{
    if (key == SDLK_F12) {
        const UINT setting = vq7oscfg.F12KEY;
        return (setting >= 1 && setting <= 4) ? f12keys[setting - 1] : NOKEY;
    }
    // The unsigned compare also turns away negative symbols, which arrive as huge values.
    return (key < SDLKBD_KEYS) ? keytbl[key] : NOKEY;
}

// A template because one table is a plain array and the other a std::array.
template <typename T>
void enter(const T &table)
{
    for (const SDLCNV &row : table) {
        keytbl[row.sdlkey] = static_cast<UINT8>(row.keycode);
    }
}

} // namespace

void sdlkbd_initialize(void)
{
    // 0xff marks unmapped keys because 0x00 is a real code.
    std::memset(keytbl, NOKEY, sizeof(keytbl));
    if (vq7oscfg.KEYBOARD == 1) {
        enter(sdlcnv101);
    } else {
        enter(sdlcnv106);
    }
    SDL_EnableKeyRepeat(500, 40);
}

void sdlkbd_keydown(UINT key)
{
    const UINT8 code = getcode(key);
    if (code != NOKEY) {
        keystat_senddata(code);
    }
}

void sdlkbd_keyup(UINT key)
{
    const UINT8 code = getcode(key);
    if (code != NOKEY) {
        // Bit 7 marks the release: 0x1c goes down as 0x1c and comes up as 0x9c.
        keystat_senddata(static_cast<UINT8>(code | 0x80));
    }
}

void sdlkbd_resetf12(void)
{
    // Releases all four candidates, since a setting changed while F12 is held makes the key-up
    // look up a different code.
    for (UINT8 code : f12keys) {
        keystat_forcerelease(code);
    }
}
