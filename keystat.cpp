/*
 * Turns key events from the front end into key codes for the keyboard controller. A reference is
 * looked up in nkeytbl, which yields up to three codes, or fifteen for a user key; keystat_down
 * and keystat_up then send them, while keystat.ref records which reference holds each code. With
 * software repeat enabled, codes pass through keystat_send, which keeps the list that
 * keyrepeat_proc polls. The CAPS and KANA locks live in the same array, with copies in keyctrl
 * that survive a controller reset. In KEY_MODE, joystick keys skip this path and set bits in
 * extkey for the joystick and mouse readers.
 */
#include "keystat.h"

#include <cstring>

#include "common/qolstr.h"
#include "common/textfile.h"
#include "io/keyboard.h"
#include "pccore.h"
#include "generic/softkbd.h"
#include "x/vq7.h"

// A zero in ref means "held by reference 0", not "released", so keystat_initialize has to fill the
// array with NKEYREF_NC before any key is handled.
KEYSTAT keystat;
KEYCTRL keyctrl;
NKEYTBL nkeytbl;

namespace {

constexpr UINT8 J = KBEX_JOYKEY;
constexpr UINT8 N = KBEX_NONREP;

}  // namespace

// Read by reference in press and release, and by key code in keystat_send. The low three bits of a
// joystick entry are its bit number in extkey: J | 5 sets 20h.
const UINT8 kbexflag[NKEY_REFS] = {
    // 00h-0Fh
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 10h-1Fh: 1Ch RETURN is button 1
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, J | 4, 0, 0, 0,
    // 20h-2Fh: 29h Z button 1, 2Ah X button 2
    0, 0, 0, 0, 0, 0, 0, 0, 0, J | 4, J | 5, 0, 0, 0, 0, 0,
    // 30h-3Fh: 34h SPACE button 2, cursor keys up/left/right/down
    0, 0, 0, 0, J | 5, 0, 0, 0, 0, 0, J | 0, J | 2, J | 3, J | 1, 0, 0,
    // 40h-4Fh: ten-key 8 up, 4 left, 6 right, 2 down
    0, 0, 0, J | 0, 0, 0, J | 2, 0, J | 3, 0, 0, J | 1, 0, 0, 0, 0,
    // 50h-5Fh: VF1-VF5
    0, 0, N, N, N, N, N, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 60h-6Fh: F1-F10
    0, 0, N, N, N, N, N, N, N, N, N, N, 0, 0, 0, 0,
    // 70h-7Fh: shift and lock keys, RWIN, APP, RSHIFT
    N, N, N, N, N, 0, 0, 0, N, N, 0, 0, 0, N, 0, 0,
    // 80h-8Fh
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

// Pointer movement per call, indexed by how long a direction has been held; it grows from 1 to 4,
// and keystat_getmouse stops at the last index, 17.
const UINT8 mousedelta[18] = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 4};

struct KEYNAME {
    UINT8 num;
    char str[7];
};

// Several names may share a code, as RET and ENTER do. Names are limited to six characters plus
// the terminator.
const KEYNAME s_keyname[] = {
    {0x00, "ESC"},  {0x01, "1"},     {0x02, "2"},     {0x03, "3"},     {0x04, "4"},     {0x05, "5"},
    {0x06, "6"},    {0x07, "7"},     {0x08, "8"},     {0x09, "9"},     {0x0A, "0"},     {0x0B, "-"},
    {0x0C, "^"},    {0x0D, "\\"},    {0x0E, "BS"},    {0x0F, "TAB"},   {0x10, "Q"},     {0x11, "W"},
    {0x12, "E"},    {0x13, "R"},     {0x14, "T"},     {0x15, "Y"},     {0x16, "U"},     {0x17, "I"},
    {0x18, "O"},    {0x19, "P"},     {0x1A, "@"},     {0x1B, "["},     {0x1C, "RET"},   {0x1C, "ENTER"},
    {0x1D, "A"},    {0x1E, "S"},     {0x1F, "D"},     {0x20, "F"},     {0x21, "G"},     {0x22, "H"},
    {0x23, "J"},    {0x24, "K"},     {0x25, "L"},     {0x26, ";"},     {0x27, ":"},     {0x28, "]"},
    {0x29, "Z"},    {0x2A, "X"},     {0x2B, "C"},     {0x2C, "V"},     {0x2D, "B"},     {0x2E, "N"},
    {0x2F, "M"},    {0x30, ","},     {0x31, "."},     {0x32, "/"},     {0x33, "_"},     {0x34, "SPC"},
    {0x35, "XFER"}, {0x36, "RLUP"},  {0x37, "RLDN"},  {0x38, "INS"},   {0x39, "DEL"},   {0x3A, "UP"},
    {0x3B, "LEFT"}, {0x3C, "RIGHT"}, {0x3D, "DOWN"},  {0x3E, "HOME"},  {0x3E, "HMCR"},  {0x3F, "HELP"},
    {0x3F, "END"},  {0x40, "[-]"},   {0x41, "[/]"},   {0x42, "[7]"},   {0x43, "[8]"},   {0x44, "[9]"},
    {0x45, "[*]"},  {0x46, "[4]"},   {0x47, "[5]"},   {0x48, "[6]"},   {0x49, "[+]"},   {0x4A, "[1]"},
    {0x4B, "[2]"},  {0x4C, "[3]"},   {0x4D, "[=]"},   {0x4D, "[EQU]"}, {0x4E, "[0]"},   {0x4F, "[,]"},
    {0x50, "[.]"},  {0x51, "NFER"},  {0x52, "VF1"},   {0x53, "VF2"},   {0x54, "VF3"},   {0x55, "VF4"},
    {0x56, "VF5"},  {0x60, "STOP"},  {0x61, "COPY"},  {0x62, "F1"},    {0x63, "F2"},    {0x64, "F3"},
    {0x65, "F4"},   {0x66, "F5"},    {0x67, "F6"},    {0x68, "F7"},    {0x69, "F8"},    {0x6A, "F9"},
    {0x6B, "F10"},  {0x70, "SHIFT"}, {0x71, "CAPS"},  {0x72, "KANA"},  {0x73, "GRPH"},  {0x73, "ALT"},
    {0x74, "CTRL"}, {0x77, "LWIN"},  {0x78, "RWIN"},  {0x79, "APP"},   {0x7D, "RSHIFT"},
};
static_assert(NELEMENTS(s_keyname) == 113);

// Software repeat: repeatable codes held, in press order.
UINT8 keyrepeat_buf[16];
// Number of codes in keyrepeat_buf; the last one is the code that repeats.
int keyrepeat_index;
BOOL keyrepeat_delay_flag;
// This and the next variable hold tick values, the start of the delay and the time of the last
// repeat. The durations are the vq7cfg fields of the same names.
UINT32 keyrepeat_delay;
UINT32 keyrepeat_interval;

BOOL isheld(UINT8 code)
{
    return keystat.ref[code] != NKEYREF_NC;
}

void keystat_send(UINT8 data)
{
    const UINT8 code = data & 0x7F;
    if (kbexflag[code] & KBEX_NONREP) {
        keyboard_send(data);
        return;
    }
    int pos = 0;
    while (pos < keyrepeat_index && keyrepeat_buf[pos] != code) {
        pos++;
    }
    if (!(data & 0x80)) {
        // A make for a code already listed, or arriving when the list is full, is dropped without
        // being sent.
        if (keyrepeat_index >= (int)NELEMENTS(keyrepeat_buf) || pos < keyrepeat_index) {
            return;
        }
        keyrepeat_buf[keyrepeat_index++] = code;
        keyrepeat_delay_flag = TRUE;
        keyrepeat_delay = gettick();
    } else if (pos < keyrepeat_index) {
        // Releasing the newest key hands the repeat to the one pressed before it, after a full
        // delay. With A and then B held, releasing B restarts the delay for A, while releasing A
        // leaves B's timing alone.
        const BOOL last = (pos == keyrepeat_index - 1);
        std::memmove(keyrepeat_buf + pos, keyrepeat_buf + pos + 1, keyrepeat_index - pos - 1);
        keyrepeat_index--;
        if (last && keyrepeat_index) {
            keyrepeat_delay_flag = TRUE;
            keyrepeat_delay = gettick();
        }
    }
    keyboard_send(data);
}

void send(UINT8 data)
{
    if (vq7cfg.keyrepeat_enable) {
        keystat_send(data);
    } else {
        keyboard_send(data);
    }
}

void showled(void)
{
    UINT8 led = 0;
    if (isheld(0x72)) {
        led |= 0x08;
    }
    if (isheld(0x71)) {
        led |= 0x04;
    }
    softkbd_led(led);
}

void updatelocks(void)
{
    // Remembers who holds the locks so that keystat_ctrlreset can restore them.
    keyctrl.kanaref = keystat.ref[0x72];
    keyctrl.capsref = keystat.ref[0x71];
    showled();
}

// The code a lock-area byte stands for, and whether it latches; FALSE when the
// keyboard type ignores it.
BOOL lockcode(UINT8 byte, UINT8 *code, BOOL *toggle)
{
    UINT8 c = byte & 0x7F;
    BOOL t = (byte & 0x80) != 0;
    // Unless the keyboard type is 3, code 7Dh is folded into 70h and the other codes above 74h are
    // ignored. XSHIFT bits 0, 1 and 2 make 7Dh, 74h and 73h latch.
    if (keyctrl.kbdtype != 3) {
        if (c == 0x7D) {
            c = 0x70;
            t |= (vq7cfg.XSHIFT & 0x01) != 0;
        } else if (c > 0x74) {
            return FALSE;
        }
    }
    if (c == 0x74 && (vq7cfg.XSHIFT & 0x02)) {
        t = TRUE;
    }
    if (c == 0x73 && (vq7cfg.XSHIFT & 0x04)) {
        t = TRUE;
    }
    *code = c;
    *toggle = t;
    return TRUE;
}

void releasecode(UINT8 code)
{
    keystat.ref[code] = NKEYREF_NC;
    send(code | 0x80);
}

int keycode(const char *name)
{
    for (const KEYNAME &k : s_keyname) {
        if (qolutf8_cmp(k.str, name) == 0) {
            return k.num;
        }
    }
    return -1;
}

void press(UINT8 ref)
{
    if (ref == NKEY_USERKEY1 || ref == NKEY_USERKEY2) {
        const NKEYM15 &u = nkeytbl.user[ref - NKEY_USERKEY1];
        keystat_down(u.key, u.keys, NKEYREF_USER);
    } else if (ref < NKEY_REFS) {
        // The joystick form sends no key code: reference 3Ah just sets bit 0 of extkey.
        if (vq7cfg.KEY_MODE && (kbexflag[ref] & KBEX_JOYKEY)) {
            keystat.extkey |= (UINT8)(1 << (kbexflag[ref] & 7));
        } else {
            keystat_down(nkeytbl.key[ref].key, nkeytbl.key[ref].keys, ref);
        }
    }
}

void release(UINT8 ref)
{
    if (ref == NKEY_USERKEY1 || ref == NKEY_USERKEY2) {
        const NKEYM15 &u = nkeytbl.user[ref - NKEY_USERKEY1];
        keystat_up(u.key, u.keys, NKEYREF_USER);
    } else if (ref < NKEY_REFS) {
        if (vq7cfg.KEY_MODE && (kbexflag[ref] & KBEX_JOYKEY)) {
            keystat.extkey &= (UINT8)~(1 << (kbexflag[ref] & 7));
        } else {
            // The reference has to match the one used for the press, since keystat_up leaves
            // ordinary codes held by another reference alone.
            keystat_up(nkeytbl.key[ref].key, nkeytbl.key[ref].keys, ref);
        }
    }
}

void senddata(UINT8 data, UINT8 ref)
{
    if (data & 0x80) {
        release(ref);
    } else {
        press(ref);
    }
}

}  // namespace

void keystat_initialize(void)
{
    keyctrl = KEYCTRL{0, 0, 0, 0x21, NKEYREF_NC, NKEYREF_NC};
    std::memset(keystat.ref, NKEYREF_NC, sizeof(keystat.ref));
    keystat.extkey = 0;
    keystat.mouselast = 0;
    keystat.d_up = keystat.d_dn = keystat.d_lt = keystat.d_rt = 0;
    keyrepeat_index = 0;
    keyrepeat_delay_flag = FALSE;
    // The defaults go in first, so "key.txt" needs to name only the keys it changes, and a missing
    // file leaves a usable table.
    keystat_tblreset();

    char path[MAX_PATH];
    getbiospath(path, "key.txt", sizeof(path));
    keystat_tblload(path);
}

void keystat_tblreset(void)
{
    std::memset(&nkeytbl, 0, sizeof(nkeytbl));
    for (UINT i = 0; i < NKEY_REFS; i++) {
        nkeytbl.key[i].keys = 1;
        // References from 80h up map to lock codes with the latch bit set: 81h becomes F1h, which
        // lockcode splits into code 71h and toggle.
        nkeytbl.key[i].key[0] = (i < 0x80) ? (UINT8)i : (UINT8)(0xF0 + (i - 0x80));
    }
}

void keystat_tblset(UINT8 ref, const UINT8 *key, UINT count)
{
    if (ref < NKEY_REFS) {
        NKEYM3 &k = nkeytbl.key[ref];
        // Extra codes are cut off. A count of 0 is valid and leaves the key sending nothing.
        k.keys = (UINT8)((count < 3) ? count : 3);
        std::memcpy(k.key, key, k.keys);
    } else if (ref == NKEY_USERKEY1 || ref == NKEY_USERKEY2) {
        NKEYM15 &u = nkeytbl.user[ref - NKEY_USERKEY1];
        u.keys = (UINT8)((count < 15) ? count : 15);
        std::memcpy(u.key, key, u.keys);
    }
}

void keystat_tblload(const char *filename)
{
    TEXTFILEH tfh = textfile_open(filename, 0x800);
    if (!tfh) {
        return;
    }
    char line[256];
    while (textfile_read(tfh, line, sizeof(line)) == 0) {
        char *name = line;
        while (*name == ' ') {
            name++;
        }
        // A tab takes precedence over '=' as the separator. "CAPS=CTRL" makes reference 71h send
        // code 74h.
        char *cut = std::strchr(name, '\t');
        if (!cut) {
            cut = std::strchr(name, '=');
        }
        if (!cut) {
            continue;
        }
        *cut = '\0';
        char *rest = cut + 1;
        // Drops the blanks before the separator, so "A = B" also yields the name "A".
        char *space = std::strchr(name, ' ');
        if (space) {
            *space = '\0';
        }

        int ref = keycode(name);
        if (ref < 0) {
            if (qolutf8_cmp(name, "userkey1") == 0) {
                ref = NKEY_USERKEY1;
            } else if (qolutf8_cmp(name, "userkey2") == 0) {
                ref = NKEY_USERKEY2;
            } else {
                continue;
            }
        }

        UINT8 keys[16];
        UINT count = 0;
        char *p = rest;
        while (*p && count < NELEMENTS(keys)) {
            while (*p == ' ') {
                p++;
            }
            char *end = std::strchr(p, ' ');
            if (end) {
                *end = '\0';
            }
            const int code = keycode(p);
            // Unknown names are skipped; if none is known, the key is set with no codes and goes
            // dead.
            if (code >= 0) {
                keys[count++] = (UINT8)code;
            }
            if (!end) {
                break;
            }
            p = end + 1;
        }
        keystat_tblset((UINT8)ref, keys, count);
    }
    textfile_close(tfh);
}

void keystat_down(const UINT8 *keys, UINT8 count, UINT8 ref)
{
    for (UINT i = 0; i < count; i++) {
        const UINT8 byte = keys[i];
        UINT8 code = byte & 0x7F;
        if (code <= 0x70) {
            // Pressing a held code again sends a break and a make, so the guest sees a new
            // keystroke; codes marked KBEX_NONREP are not resent.
            if (isheld(code)) {
                if (!(kbexflag[code] & KBEX_NONREP)) {
                    send(code | 0x80);
                    send(code);
                }
            } else {
                send(code);
            }
            // The latest presser takes over the code. If two references share one, releasing the
            // first does nothing and releasing the second sends the break.
            keystat.ref[code] = ref;
            continue;
        }
        BOOL toggle;
        if (!lockcode(byte, &code, &toggle)) {
            continue;
        }
        // A released lock code goes down and stays held. Pressing it again releases it if it
        // latches and otherwise changes nothing.
        if (!isheld(code)) {
            send(code);
            keystat.ref[code] = ref;
        } else if (toggle) {
            releasecode(code);
        }
        if (code == 0x71 || code == 0x72) {
            updatelocks();
        }
    }
}

void keystat_up(const UINT8 *keys, UINT8 count, UINT8 ref)
{
    for (UINT i = 0; i < count; i++) {
        const UINT8 byte = keys[i];
        UINT8 code = byte & 0x7F;
        if (code <= 0x70) {
            if (keystat.ref[code] == ref) {
                releasecode(code);
            }
            continue;
        }
        BOOL toggle;
        if (!lockcode(byte, &code, &toggle)) {
            continue;
        }
        // Latching codes ignore the key going up, as the next press releases them. The others are
        // released here whichever reference holds them.
        if (!toggle && isheld(code)) {
            releasecode(code);
        }
        if (code == 0x71 || code == 0x72) {
            updatelocks();
        }
    }
}

void keystat_senddata(UINT8 data)
{
    // Bit 7 of data marks a release. The switch redirects some numbers to references that seven
    // bits cannot express, such as 81h or the user keys.
    UINT8 ref = data & 0x7F;
    switch (ref) {
    case 0x71:
        ref = 0x81;  // CAPS as a toggle
        break;
    case 0x72:
        ref = 0x82;  // KANA as a toggle
        break;
    case 0x76:
        ref = NKEY_USERKEY1;
        break;
    case 0x77:
        ref = NKEY_USERKEY2;
        break;
    case 0x79:
        ref = 0x71;  // CAPS held while pressed
        break;
    case 0x7A:
        ref = 0x72;  // KANA held while pressed
        break;
    default:
        break;
    }
    senddata(data, ref);
}

void keystat_senddataraw(UINT8 data)
{
    // Without the redirection, 71h and 72h follow the physical key instead of latching.
    senddata(data, data & 0x7F);
}

void keystat_forcerelease(UINT8 data)
{
    const UINT8 code = data & 0x7F;
    switch (code) {
    case 0x71:
    case 0x72:
    case 0x79:
    case 0x7A:
        // the lock toggles keep their latched state
        break;
    case 0x76:
    case 0x77: {
        const NKEYM15 &u = nkeytbl.user[code - 0x76];
        keystat_up(u.key, u.keys, NKEYREF_USER);
        break;
    }
    default:
        // Works on the code itself, bypassing the key table and the check of who holds it.
        if (isheld(code)) {
            releasecode(code);
        }
        break;
    }
}

void keystat_resetjoykey(void)
{
    // Clears both forms in which a joystick key can be held: the bits in extkey and the key codes.
    keystat.extkey = 0;
    for (UINT ref = 0; ref < NKEY_REFS; ref++) {
        if (kbexflag[ref] & KBEX_JOYKEY) {
            keystat_releaseref((UINT8)ref);
        }
    }
}

void keystat_releasekey(UINT8 key)
{
    key &= 0x7F;
    if (key != 0x71 && key != 0x72 && isheld(key)) {
        releasecode(key);
    }
}

void keystat_releaseref(UINT8 ref)
{
    for (UINT8 code = 0; code < 0x80; code++) {
        if (keystat.ref[code] == ref) {
            releasecode(code);
        }
    }
}

void keystat_allrelease(void)
{
    for (UINT8 code = 0; code < 0x80; code++) {
        // CAPS and KANA keep their state even when everything else is let go.
        if (code != 0x71 && code != 0x72 && isheld(code)) {
            releasecode(code);
        }
    }
}

void keyrepeat_proc(void)
{
    if (!keyrepeat_index) {
        return;
    }
    const UINT32 now = gettick();
    if (keyrepeat_delay_flag) {
        // the first repeat comes one interval after this wait
        const SINT32 wait = (SINT32)vq7cfg.keyrepeat_delay - (SINT32)vq7cfg.keyrepeat_interval;
        // The signed comparison matters when the interval is longer than the delay: the wait is
        // then negative and ends at once. With a delay of 500 and an interval of 50 it ends at
        // 450, and the first repeat follows at 500.
        if ((SINT32)(now - keyrepeat_delay) >= wait) {
            keyrepeat_delay_flag = FALSE;
            keyrepeat_interval = now;
        }
    } else if (now - keyrepeat_interval >= vq7cfg.keyrepeat_interval) {
        keyrepeat_interval = now;
        const UINT8 code = keyrepeat_buf[keyrepeat_index - 1];
        // Goes straight to the controller, because keystat_send would take the code off the list
        // and restart its delay.
        keyboard_send(code | 0x80);
        keyboard_send(code);
    }
}

void keystat_ctrlsend(UINT8 dat)
{
    // Commands that take a parameter span two calls: the first stores the command in mode and sets
    // reqparam, the second handles the parameter.
    if (!keyctrl.reqparam) {
        keyctrl.mode = dat;
        switch (dat) {
        case 0x95:
        case 0x9C:
        case 0x9D:
            keyctrl.reqparam = 1;
            keyboard_ctrl(0xFA);
            break;
        case 0x96:
            keyboard_ctrl(0xFA);
            keyboard_ctrl(0xA0);
            keyboard_ctrl(0x83);
            break;
        case 0x9F:
            keyboard_ctrl(0xFA);
            keyboard_ctrl(0xA0);
            keyboard_ctrl(0x80);
            break;
        default:
            keyboard_ctrl(0xFC);
            break;
        }
        return;
    }
    // Cleared before the parameter is examined, so the next byte is a command again whatever this
    // one holds.
    keyctrl.reqparam = 0;
    switch (keyctrl.mode) {
    case 0x9C:
        keyboard_ctrl(0xFA);
        break;
    case 0x95:
        keyctrl.kbdtype = dat;
        keyboard_ctrl(0xFA);
        break;
    case 0x9D:
        if (dat == 0x60) {
            keyboard_ctrl(0xFA);
            // Reports the locks as 08h for KANA and 04h for CAPS over 70h: CAPS alone gives 74h.
            // The branch below accepts the same layout to set them.
            keyboard_ctrl((UINT8)(0x70 | (isheld(0x72) ? 0x08 : 0) | (isheld(0x71) ? 0x04 : 0)));
        } else if ((dat & 0xF0) == 0x70) {
            keyboard_ctrl(0xFA);
            keystat.ref[0x72] = (dat & 0x08) ? NKEYREF_uPD8255 : NKEYREF_NC;
            keystat.ref[0x71] = (dat & 0x04) ? NKEYREF_uPD8255 : NKEYREF_NC;
            updatelocks();
        }
        break;
    default:
        break;
    }
}

void keystat_ctrlreset(void)
{
    // Only the state and the LEDs are restored; no key codes are sent.
    keystat.ref[0x72] = keyctrl.kanaref;
    keystat.ref[0x71] = keyctrl.capsref;
    keyctrl.reqparam = 0;
    showled();
}

void keystat_resendstat(void)
{
    for (UINT8 code = 0; code < 0x80; code++) {
        if (isheld(code)) {
            keyboard_send(code);
        }
    }
    // With the list empty, keys still held do not repeat until they are pressed again.
    keyrepeat_index = 0;
}

UINT8 keystat_getjoy(void)
{
    // Inverted because the reader expects a pressed key as a 0 bit.
    return keystat.extkey ^ 0xFF;
}

UINT8 keystat_getmouse(SINT16 *x, SINT16 *y)
{
    const UINT8 ext = keystat.extkey;
    // mouselast holds the inverted bits of the previous call, so a flag is clear only for a
    // direction held in both calls. Any other direction has its step reset to 0 below.
    const UINT8 flags = (UINT8)(~ext | keystat.mouselast);
    keystat.mouselast = (UINT8)~ext;

    struct DIR {
        UINT8 *step;
        SINT16 *axis;
        int sign;
    };
    const DIR dirs[4] = {{&keystat.d_up, y, -1}, {&keystat.d_dn, y, 1}, {&keystat.d_lt, x, -1}, {&keystat.d_rt, x, 1}};
    for (UINT i = 0; i < 4; i++) {
        UINT8 &step = *dirs[i].step;
        if (ext & (1 << i)) {
            *dirs[i].axis = (SINT16)(*dirs[i].axis + dirs[i].sign * mousedelta[step]);
        }
        if (flags & (1 << i)) {
            step = 0;
        } else if (step < 17) {
            step++;
        }
    }
    // Buttons read as 0 when pressed: none gives FFh, button 1 gives 7Fh, button 2 DFh and both
    // 5Fh.
    UINT8 ret = (ext & 0x20) ? 0x5F : 0x7F;
    if (!(ext & 0x10)) {
        ret |= 0x80;
    }
    return ret;
}
