// Keyboard manager: host key symbols to PC-98 key presses and releases.
#include "x/kbdmng.h"

#include "keystat.h"
#include "x/oscfg.h"

namespace {

// Turns host key symbols into key codes through lookup tables and sends them to keystat.
// kbdmng_init picks the layout, so a changed KEYBOARD setting counts only once it runs again. Bit
// 7 of a looked-up code asks for SHIFT; NOKEY has that bit too and must be ruled out first.
// shift_stat follows the SHIFT key and steers both the lookup and the sending.
constexpr UINT8 NOKEY = 0xff;
constexpr UINT8 KEY_SHIFT = 0x70;

const UINT8 *xkeyconv = xkeyconv_jis;
UINT8 shift_stat;

}  // namespace

const UINT8 kbdmng_f12keys[7] = {0x61, 0x60, 0x4f, 0x4d, 0x76, 0x77, 0x3f};

int kbdmng_init(void)
{
    shift_stat = 0;
    xkeyconv = (vq7oscfg.KEYBOARD == 1) ? xkeyconv_ascii : xkeyconv_jis;
    return 0;
}

UINT8 kbdmng_getf12key(void)
{
    const UINT key = vq7oscfg.F12KEY;
    if (key >= 1 && key <= NELEMENTS(kbdmng_f12keys)) {
        return kbdmng_f12keys[key - 1];
    }
    return NOKEY;
}

void kbdmng_resetf12(void)
{
    for (UINT8 key : kbdmng_f12keys) {
        keystat_forcerelease(key);
    }
}

UINT8 kbdmng_keycode(UINT keysym, UINT8 down)
{
    if (vq7oscfg.xrollkey) {
        if (keysym == 0xff55) {
            return 0x37;
        }
        if (keysym == 0xff56) {
            return 0x36;
        }
    }
    if (keysym <= 0xff) {
        // with SHIFT held, X's JIS layout gives '~' on the 0 key
        if (xkeyconv == xkeyconv_jis && keysym == '~' && shift_stat) {
            return 0x0a;
        }
        return xkeyconv[keysym];
    }
    if (keysym == 0xffffff) {
        return NOKEY;
    }
    if (keysym == 0xffc9) {
        return kbdmng_getf12key();
    }
    if ((keysym & 0xff00) == 0xff00 && keysym <= 0xffff) {
        const UINT8 code = xkeyconv_misc[keysym & 0xff];
        if (code == KEY_SHIFT) {
            shift_stat = down;
        }
        return code;
    }
    return NOKEY;
}

void gtkkbd_keydown(UINT keysym)
{
    const UINT8 code = kbdmng_keycode(keysym, 0x80);
    if (code == NOKEY) {
        return;
    }
    if (!(code & 0x80)) {
        keystat_senddata(code);
        return;
    }
    // Inverts SHIFT around the key, then restores it. If held (80h), s is F0h: release, key, press
    // 70h. If not held: press 70h, key, release F0h.
    const UINT8 s = (UINT8)((shift_stat & 0x80) | KEY_SHIFT);
    keystat_senddata(s);
    keystat_senddata(code & 0x7f);
    keystat_senddata(s ^ 0x80);
}

void gtkkbd_keyup(UINT keysym)
{
    const UINT8 code = kbdmng_keycode(keysym, 0);
    if (code != NOKEY) {
        // Bit 7 means release here, so the SHIFT request is masked off first.
        keystat_senddata((UINT8)((code & 0x7f) | 0x80));
    }
}
