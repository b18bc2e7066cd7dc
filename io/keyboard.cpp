/*
 * Feeds key codes and command replies to the guest one byte at a time. Senders put bytes in one of
 * two rings and start a timed event; its callback moves a byte to the data register and raises IRQ
 * 1, and the guest's read of port 41h frees the register for the next. All of this state is in
 * keybrd, and bind must follow reset because it sets the byte time.
 */
#include "io/keyboard.h"

#include "io/iocore.h"
#include "io/pic.h"
#include "keystat.h"
#include "pccore.h"

_KEYBRD keybrd;

namespace {

constexpr UINT8 KB_RXRDY = 0x02;
constexpr UINT8 KB_ERRORS = 0x38;  // parity, overrun, framing
constexpr UINT8 KB_OVERRUN = 0x10;

// An event already running is left alone, so a burst of sends keeps its spacing of one xferclock
// per byte.
void keyboard_start(void)
{
    if (!nevent_iswork(NEVENT_KEYBOARD)) {
        nevent_set(NEVENT_KEYBOARD, (SINT32)keybrd.xferclock, keyboard_callback, NEVENT_ABSOLUTE);
    }
}

}  // namespace

// Replies go out before key codes. While the last byte is unread nothing is moved, but IRQ 1 is
// raised again and the event re-armed as a retry. With both rings empty the event ends until
// keyboard_start sets it again.
void keyboard_callback(NEVENTITEM item)
{
    if (!(item->flag & NEVENT_SETEVENT)) {
        return;
    }
    if (keybrd.ctrls) {
        if (!(keybrd.status & KB_RXRDY)) {
            keybrd.data = keybrd.ctr[keybrd.ctrpos];
            keybrd.status |= KB_RXRDY;
            keybrd.ctrls--;
            keybrd.ctrpos = (keybrd.ctrpos + 1) & (KEYBRD_CTRLS - 1);
        }
    } else if (keybrd.buffers) {
        if (!(keybrd.status & KB_RXRDY)) {
            keybrd.data = keybrd.buf[keybrd.bufpos];
            keybrd.status |= KB_RXRDY;
            keybrd.buffers--;
            keybrd.bufpos = (keybrd.bufpos + 1) & (KEYBRD_BUFFERS - 1);
        }
    } else {
        return;
    }
    pic_setirq(1);
    nevent_set(NEVENT_KEYBOARD, (SINT32)keybrd.xferclock, keyboard_callback, NEVENT_RELATIVE);
}

void keyboard_send(UINT8 data)
{
    if (keybrd.buffers < KEYBRD_BUFFERS) {
        // With bufpos 126 and 3 bytes waiting, the new one goes to (126 + 3) & 127 = 1; the mask
        // needs a ring size that is a power of two.
        keybrd.buf[(keybrd.bufpos + keybrd.buffers) & (KEYBRD_BUFFERS - 1)] = data;
        keybrd.buffers++;
    } else {
        keybrd.status |= KB_OVERRUN;
    }
    keyboard_start();
}

void keyboard_ctrl(UINT8 data)
{
    if (data == 0xFA || data == 0xFC) {
        // an acknowledge replaces whatever replies still wait
        keybrd.ctrls = 0;
    }
    if (keybrd.ctrls < KEYBRD_CTRLS) {
        keybrd.ctr[(keybrd.ctrpos + keybrd.ctrls) & (KEYBRD_CTRLS - 1)] = data;
        keybrd.ctrls++;
    }
    keyboard_start();
}

void keyboard_resetsignal(void)
{
    nevent_reset(NEVENT_KEYBOARD);
    keybrd.cmd = 0;
    keybrd.status = 0;
    keybrd.ctrls = 0;
    keybrd.buffers = 0;
    keystat_ctrlreset();
    keystat_resendstat();
}

void keyboard_changeclock(void)
{
    keybrd.xferclock = (UINT32)(pccore_realclock64() / 1920);
}

void keyboard_o41(UINT port, UINT8 dat)
{
    if (keybrd.cmd & 0x01) {
        keystat_ctrlsend(dat);
    } else {
        keybrd.mode = dat;
    }
}

// The reset test needs the old cmd, and keyboard_resetsignal clears cmd, so dat is stored last.
void keyboard_o43(UINT port, UINT8 dat)
{
    if ((keybrd.cmd & 0x08) && !(dat & 0x08)) {
        keyboard_resetsignal();  // the keyboard reset line is released
    }
    if (dat & 0x10) {
        keybrd.status &= ~KB_ERRORS;
    }
    keybrd.cmd = dat;
}

UINT8 keyboard_i41(UINT port)
{
    keybrd.status &= ~KB_RXRDY;
    pic_resetirq(1);
    return keybrd.data;
}

UINT8 keyboard_i43(UINT port)
{
    return keybrd.status | 0x85;
}

void keyboard_reset(const VQ7CFG *cfg)
{
    keybrd = _KEYBRD{};
    keybrd.data = 0xFF;
    keybrd.mode = 0x5E;
}

void keyboard_bind(void)
{
    static const IOOUT outs[2] = {keyboard_o41, keyboard_o43};
    static const IOINP inps[2] = {keyboard_i41, keyboard_i43};

    keystat_ctrlreset();
    keyboard_changeclock();
    iocore_attachsysoutex(0x41, 0xF1, outs, 2);
    iocore_attachsysinpex(0x41, 0xF1, inps, 2);
}
