// Modal message boxes.
#pragma once

#include "common/vq7types.h"

// Low four bits: the buttons; bits 16-19: the kind of message.
enum {
    MBOX_OK = 0x0001,
    MBOX_CANCEL = 0x0002,
    MBOX_OKCANCEL = 0x0003,
    MBOX_YES = 0x0004,
    MBOX_NO = 0x0008,
    MBOX_YESNO = 0x000c,
    MBOX_ICONINFO = 0x10000,
    MBOX_ICONWARNING = 0x20000,
    MBOX_ICONERROR = 0x40000,
    MBOX_ICONQUESTION = 0x80000
};

// The button pressed: 1 OK, 2 Cancel, 4 Yes, 8 No, 0 closed otherwise.
int gui_gtk_msgbox(const char *title, const char *msg, UINT flags);
