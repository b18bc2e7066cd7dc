// Key state: turns host key references into PC-98 key codes for the keyboard
// controller, keeps which reference holds each code, handles the lock keys,
// answers the keyboard commands and repeats keys in software.
#pragma once

#include "common/vq7types.h"

enum {
    NKEYREF_uPD8255 = 0xF7,  // lock key set by the keyboard LED command
    NKEYREF_USER = 0xF8,     // a user key
    NKEYREF_SOFTKBD = 0xF9,  // the software keyboard
    NKEYREF_NC = 0xFF        // released
};

enum {
    KBEX_JOYKEY = 0x40,
    KBEX_NONREP = 0x80
};

constexpr UINT NKEY_REFS = 144;       // references 0-143 of the table
constexpr UINT NKEY_USERKEY1 = 144;   // references of the two user keys
constexpr UINT NKEY_USERKEY2 = 145;

struct KEYSTAT {
    UINT8 ref[128];
    UINT8 extkey;
    UINT8 mouselast;
    UINT8 padding;
    UINT8 d_up;
    UINT8 d_dn;
    UINT8 d_lt;
    UINT8 d_rt;
};

// Saved raw as "KEYSTAT".
struct KEYCTRL {
    UINT8 reqparam;
    UINT8 mode;
    UINT8 kbdtype;
    UINT8 keyrep;
    UINT8 capsref;
    UINT8 kanaref;
};
static_assert(sizeof(KEYCTRL) == 6);

struct NKEYM3 {
    UINT8 keys;
    UINT8 key[3];
};

struct NKEYM15 {
    UINT8 keys;
    UINT8 key[15];
};

struct NKEYTBL {
    NKEYM3 key[NKEY_REFS];
    NKEYM15 user[2];
};

extern KEYSTAT keystat;
extern KEYCTRL keyctrl;
extern NKEYTBL nkeytbl;
extern const UINT8 kbexflag[NKEY_REFS];

// from the front end
void keystat_initialize(void);
void keystat_senddata(UINT8 data);
void keystat_senddataraw(UINT8 data);
void keystat_forcerelease(UINT8 data);
void keystat_resetjoykey(void);
void keystat_releasekey(UINT8 key);
void keystat_releaseref(UINT8 ref);
void keystat_allrelease(void);
void keystat_down(const UINT8 *keys, UINT8 count, UINT8 ref);
void keystat_up(const UINT8 *keys, UINT8 count, UINT8 ref);
void keyrepeat_proc(void);

// from the keyboard controller
void keystat_ctrlsend(UINT8 dat);
void keystat_ctrlreset(void);
void keystat_resendstat(void);

// for other devices
UINT8 keystat_getjoy(void);
UINT8 keystat_getmouse(SINT16 *x, SINT16 *y);

// key table and "key.txt"
void keystat_tblset(UINT8 ref, const UINT8 *key, UINT count);
void keystat_tblreset(void);
void keystat_tblload(const char *filename);
