// Serial back end: a communication port on a host terminal device.
#pragma once

#include <termios.h>

#include "x/commng.h"

// The back-end record: the port header, then the device.
struct CMSERREC {
    _COMMNG cm;
    int hdl;
    struct termios tio;     // the device's settings before we changed them
    UINT errors;            // write errors since the last byte that went out
};
typedef CMSERREC *CMSER;

// Host speeds the back end sets (bits per second).
extern const UINT32 cmserial_speed[10];
// Emulated speeds: the RS-232C's memory-switch index, and the PC-9861K list.
extern const int cmserial_pc98_ch1_speed[9];
extern const int cmserial_pc98_ch23_speed[9];

// port is the host port 1 to 4; param follows the 8251 mode byte. Null when
// the device cannot be used.
COMMNG cmserial_create(UINT port, UINT8 param, UINT32 speed);

// The line settings for param and speed, made from a device's settings
// orig; false when speed is above what the back end sets.
bool cmserial_settings(const struct termios *orig, UINT8 param, UINT32 speed, struct termios *tio);

// The line settings the emulated hardware of a channel (0 the RS-232C, 1 and 2
// the PC-9861K) is set to. Always 0.
int convert_vq7tocm(UINT channel, UINT8 *param, UINT32 *speed);

// A PC-9861K switch byte's speed code (bits 2-5; bit 1 set for the
// asynchronous modes) and the index into cmserial_pc98_ch23_speed, one the
// inverse of the other. Codes outside the list give its nearest end; the
// synchronous modes have no 75 bit/s, so index 0 gives the code of 150.
UINT cmserial_pc9861k_index(UINT8 sw);
UINT8 cmserial_pc9861k_code(UINT index, BOOL async);
