// Text capture: the glyphs the guest reads from the character generator,
// collected as JIS text and written out as UTF-8 lines.
#include <cstring>

#include "codecnv/codecnv.h"
#include "font/font.h"
#include "io/cgrom.h"
#include "x/fileaccess.h"

UINT8 hf_enable;
UINT hf_codeul;
UINT hf_count;

namespace {

constexpr UINT HF_BUFSIZE = 0x10000;
constexpr UINT HF_FLUSHAT = 0xf000;

FILEH hf_file;
HOOKFONTOUT hf_fucOutput;
char hf_buffer[HF_BUFSIZE];
UINT hf_bufloc;
UINT16 hf_u16buffer[HF_BUFSIZE];
// Every JIS byte can become three UTF-8 bytes (half-width katakana).
char hf_utf8[HF_BUFSIZE * 3 + 1];
UINT hf_type;
UINT hf_starttype;    // hf_type when the buffer was last emptied
BOOL hf_prespc;

void hf_flush(void) {
    if (!hf_bufloc) {
        return;
    }
    hf_buffer[hf_bufloc] = '\0';
    UINT finalset = 0;
    codecnv_jistoucs2(&finalset, hf_u16buffer, HF_BUFSIZE, hf_buffer, CODECNV_NUL, hf_starttype);
    codecnv_ucs2toutf8(hf_utf8, sizeof(hf_utf8), hf_u16buffer, CODECNV_NUL);
    if (hf_fucOutput) {
        hf_fucOutput(hf_utf8);
    }
    hf_bufloc = 0;
    hf_starttype = hf_type;
}

void hf_store(char c) {
    if (hf_bufloc < HF_BUFSIZE - 1) {
        hf_buffer[hf_bufloc++] = c;
    }
}

void hf_settype(UINT type) {
    static const char esc[3][3] = {{'(', 'B'}, {'(', 'I'}, {'$', 'B'}};
    if (hf_type != type) {
        hf_store('\x1b');
        hf_store(esc[type][0]);
        hf_store(esc[type][1]);
        hf_type = type;
    }
}

// Codes that are not text end a run of text; of a run of spaces only the
// first is kept. True when the character is to be stored.
bool hf_accept(bool text, bool space) {
    if (!text) {
        hf_prespc = TRUE;
        hf_flush();
        return false;
    }
    if (space && hf_prespc) {
        hf_flush();
        return false;
    }
    hf_prespc = space;
    return true;
}

}  // namespace

void hook_fontrom(UINT32 offset) {
    if (hf_enable != 1) {
        return;
    }
    if (offset >= 0x80000) {
        const UINT c = (offset >> 4) & 0xff;
        if (!hf_accept(c >= 0x20 && c <= 0x7e, c == 0x20)) {
            return;
        }
        hf_settype(0);
        hf_store((char)c);
    } else if (offset == FONT_BLANK) {
        hf_prespc = FALSE;
        const UINT b = (cgrom.code >> 8) & 0x7f;
        if (b < 0x21 || b > 0x5f) {
            return;
        }
        hf_settype(1);
        hf_store((char)b);
    } else {
        if (offset & 0x800) {
            return;
        }
        const UINT b = (offset >> 12) & 0x7f;
        const UINT f = ((offset >> 4) & 0x7f) + 0x20;
        const UINT code = (f << 8) | b;
        if (!hf_accept(code >= 0x2121 && code <= 0x7c7e && b >= 0x21 && b <= 0x7e, code == 0x2121)) {
            return;
        }
        hf_settype(2);
        hf_store((char)f);
        hf_store((char)b);
    }
    if (hf_bufloc >= HF_FLUSHAT) {
        hf_flush();
    }
}

void hook_fontrom_flush(void) {
    if (hf_enable) {
        hf_flush();
    }
}

void hook_fontrom_setoutput(HOOKFONTOUT fn) {
    hf_fucOutput = fn;
}

void hook_fontrom_defoutput(const char *text) {
    if (hf_file) {
        file_write(hf_file, text, (UINT)std::strlen(text));
        file_write(hf_file, "\n", 1);
    }
}

void hook_fontrom_defenable(void) {
    if (hf_file) {
        return;
    }
    hf_fucOutput = hook_fontrom_defoutput;
    hf_file = file_create_c("hook_fontrom.txt");
    if (!hf_file) {
        hf_enable = 0;
    }
}

void hook_fontrom_defdisable(void) {
    if (hf_file) {
        hf_flush();
        file_close(hf_file);
        hf_file = nullptr;
    }
}
