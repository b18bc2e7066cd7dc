// Software keyboard model.
#include "generic/softkbd.h"

#include <cstdlib>

#include "keystat.h"

// Turns mouse presses on a keyboard picture into key events and repaints the picture and its two
// lock lamps. softkbd_down releases the previous key, runs the hit test and presses what it found;
// softkbd_up releases it, so the mouse holds at most one key. The flag bits in softkbd collect
// what needs painting: softkbd_process reports them and softkbd_paint clears them.
// softkbd_initialize must come first, as it unpacks the picture and marks no key as held.
SOFTKBD softkbd;

namespace {

constexpr UINT8 NOKEY = 0xff;

struct FULLKEY {
    int left;       // first character key, from x 2
    int keys;
    UINT8 left1;    // outer left key
    UINT8 left2;    // inner left key
    UINT8 base;
    UINT8 right;
};

// Where cur0 and cur1 hold the same code, the two columns act as one key. ten is read row by row,
// four keys to a row.
struct KEYTBL {
    FULLKEY fk[4];
    UINT8 cur0[5];
    UINT8 cur1[5];
    UINT8 ten[20];
};

constexpr KEYTBL keytbl = {
    {{17, 13, 0x00, 0x00, 0x01, 0x0e},
     {24, 12, 0x0f, 0x0f, 0x10, 0x1c},
     {28, 12, 0x74, 0xf1, 0x1d, 0x1c},
     {34, 11, 0x70, 0x70, 0x29, 0x7d}},
    {0x38, 0x36, 0x3a, 0x3b, 0x3d},
    {0x39, 0x37, 0x3a, 0x3c, 0x3d},
    {0x3e, 0x3f, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
     0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x50, 0x1c}};

// The bottom row left of the cursor block: last x of each key and its code.
struct SPANKEY {
    int last;
    UINT8 code;
};
constexpr SPANKEY bottomrow[] = {
    {14, NOKEY}, {28, 0xf2}, {42, 0x77}, {56, 0x73}, {77, 0x51},
    {168, 0x34}, {189, 0x35}, {203, 0x78}, {217, 0x79}};

UINT8 functionkey(int x)
{
    const int a = x - 2;
    if (a < 0) {
        return NOKEY;
    }
    if (a <= 16) {
        return (a <= 13) ? 0x60 : NOKEY;
    }
    if (x - 19 <= 20) {
        return (x - 19 <= 13) ? 0x61 : NOKEY;
    }
    // Keys are 17 pixels apart, and the gap between two keys of a block counts to the key on its
    // left. For x 57, 17 / 17 is 1, hence 63h.
    if (x - 40 <= 89) {
        return (x - 40 <= 84) ? static_cast<UINT8>(0x62 + (x - 40) / 17) : NOKEY;
    }
    if (x - 130 <= 89) {
        return (x - 130 <= 84) ? static_cast<UINT8>(0x67 + (x - 130) / 17) : NOKEY;
    }
    if (x <= 304) {
        return static_cast<UINT8>(0x52 + (x - 220) / 17);
    }
    return NOKEY;
}

UINT8 mainkey(int x, int y)
{
    // Division truncates toward zero, so y 20 and 21 still give row 0, while y below 6 gives -1
    // and no key.
    const int row = (y - 22) / 14;
    if (row < 0 || row > 4 || x < 2) {
        return NOKEY;
    }
    if (x >= 218) {
        const int c = x - 218;
        if (c <= 13) {
            return keytbl.cur0[row];
        }
        if (c <= 27) {
            return keytbl.cur1[row];
        }
        if (x < 250 || x > 305) {
            return NOKEY;
        }
        return keytbl.ten[row * 4 + (x - 250) / 14];
    }
    if (row == 4) {
        for (const SPANKEY &k : bottomrow) {
            if (x <= k.last) {
                return k.code;
            }
        }
        return NOKEY;
    }
    const FULLKEY &fk = keytbl.fk[row];
    // d counts from the first character key. In row 2, x 30 gives d 0 and code 1Dh, x 16 to 29 the
    // inner left key, and smaller x the outer one.
    const int d = x - 2 - fk.left;
    if (d < -14) {
        return fk.left1;
    }
    if (d < 0) {
        return fk.left2;
    }
    const int k = d / 14;
    return (k < fk.keys) ? static_cast<UINT8>(fk.base + k) : fk.right;
}

UINT8 getkey(int x, int y)
{
    if (y >= 6 && y <= 19) {
        return functionkey(x);
    }
    return mainkey(x, y);
}

CMNPAL lamp(UINT8 bit)
{
    return softkbd.pal[(softkbd.led & bit) ? 9 : 8];
}

}  // namespace

void softkbd_initialize(void)
{
    softkbd.key = NOKEY;
    softkbd.led = 0;
    softkbd.ptr = bmpdata_solvedata(softkbd_bmp);
    if (softkbd.ptr != nullptr && cmndraw_bmp4inf(&softkbd.bmp, softkbd.ptr) != SUCCESS) {
        // A picture that cmndraw_bmp4inf rejects is dropped, so later code can take a non-null ptr
        // to mean that bmp is filled in.
        std::free(softkbd.ptr);
        softkbd.ptr = nullptr;
    }
    softkbd.flag |= 2;
}

void softkbd_deinitialize(void)
{
    std::free(softkbd.ptr);
    softkbd.ptr = nullptr;
}

UINT softkbd_getsize(int *width, int *height)
{
    if (softkbd.ptr == nullptr) {
        return FAILURE;
    }
    if (width != nullptr) {
        *width = softkbd.bmp.width;
    }
    if (height != nullptr) {
        *height = softkbd.bmp.height;
    }
    return SUCCESS;
}

UINT8 softkbd_process(void)
{
    return softkbd.flag;
}

BOOL softkbd_paint(CMNVRAM *vram, CMNPALCNV cnv, BOOL redraw)
{
    const UINT8 flag = softkbd.flag;
    softkbd.flag = 0;
    BOOL drawn = FALSE;
    if ((redraw || (flag & 2)) && vram != nullptr && cnv != nullptr) {
        cnv(softkbd.pal, softkbd.bmp.paltbl, softkbd.bmp.pals, static_cast<UINT>(vram->bpp));
        cmndraw_bmp16(vram, softkbd.ptr, cnv, 0);
        drawn = TRUE;
    }
    if ((redraw || (flag & 1)) && vram != nullptr) {
        // The lamp colours come from softkbd.pal, so painting the lamps alone relies on the
        // palette converted by an earlier picture paint.
        cmndraw_fill(vram, 6, 0, 2, 6, lamp(0x04));
        cmndraw_fill(vram, 15, 0, 2, 6, lamp(0x08));
        drawn = TRUE;
    }
    return drawn;
}

BOOL softkbd_down(int x, int y)
{
    softkbd_up();
    const UINT8 key = getkey(x, y);
    if (key != NOKEY) {
        keystat_down(&key, 1, NKEYREF_SOFTKBD);
        softkbd.key = key;
    }
    return 0;
}

void softkbd_up(void)
{
    if (softkbd.key != NOKEY) {
        const UINT8 key = softkbd.key;
        softkbd.key = NOKEY;
        keystat_up(&key, 1, NKEYREF_SOFTKBD);
    }
}

void softkbd_led(UINT8 led)
{
    if (softkbd.led != led) {
        softkbd.led = led;
        softkbd.flag |= 1;
    }
}
