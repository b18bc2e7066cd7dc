#!/usr/bin/env python3
"""The tool windows in the real program: the key display and the software
keyboard opened from the Other menu, drawn at their sizes, a click on a
software-keyboard key reaching the guest, both closed from the menu, and
their positions kept in the configuration file for the next start.

Run inside an X server (xvfb-run -a). Arguments: the program, the boot
sector of the key test (1024 bytes), the IPA Gothic TrueType font."""

import os
import sys

import gui_test as g
import guilib
from guilib import check, wait_for

PROGRAM, BOOTSECTOR = g.PROGRAM, g.BOOTSECTOR
APP = g.APP

KEYDISP_POS = (700, 40)
SOFTKBD_POS = (660, 880)


def tool_window(pid, name):
    return guilib.find_window(pid, "^%s$" % name)


def gone(pid, name):
    return guilib.wait_gone(pid, "^%s$" % name)


def position(wid):
    g = guilib.geometry(wid)
    return g[:2] if g else None


def rgb(px, w, x, y):
    i = (y * w + x) * 3
    return px[i] << 16 | px[i + 1] << 8 | px[i + 2]


def other_menu(wid, action):
    guilib.activate_menu(wid, action)


def keyboard_row(px, w):
    """Row 0 of the key display, top line of its keys: the octave pattern
    C4 6C 44 60 (set bits white) from x 1, black elsewhere."""
    pattern = [0xC4, 0x6C, 0x44, 0x60]
    bad = 0
    for x in range(300):
        o = x % 28
        white = bool(pattern[o // 8] & (0x80 >> (o % 8)))
        bad += rgb(px, w, 1 + x, 1) != (0xFFFFFF if white else 0)
    return bad


SOFTKBD_COLOURS = {0x303030, 0x525252, 0x7B7B7B, 0x949494, 0xA5ADAD, 0xB5B5B5, 0xE7E7E7, 0xFFFFFF,
                   0x118811}


def open_and_use(tmp, home, disk):
    rcfile = os.path.join(home, ".config", APP, APP + "rc")
    proc, wid = guilib.launch([PROGRAM, disk], guilib.environment(home), "the main window appears")
    if wid is None:
        return
    wait_for(lambda: g.framed(wid))
    _, _, top = g.drawing_area(wid)

    def prompt():
        w, h, px = g.screenshot(wid, os.path.join(tmp, "boot.png"), top)
        return g.lit(px, w, 0, 0, 40, 16)
    check(wait_for(prompt, interval=1), "the guest waits for a key")

    other_menu(wid, "keydisplay")
    kid = tool_window(proc.pid, "Key Display")
    if check(kid is not None, "Other > Key display opens the key display"):
        kw, kh = guilib.size(kid)
        check(kw == 301 and (kh - 1) % 14 == 0 and 1 <= (kh - 1) // 14 <= 64,
              "the key display is 301 pixels wide, 14 per row and one more high (got %d x %d)" % (kw, kh))
        guilib.xdotool("windowmove", "--sync", kid, str(KEYDISP_POS[0]), str(KEYDISP_POS[1]))

        def drawn():
            w, h, px = guilib.pixels(kid, os.path.join(tmp, "keydisp.png"))
            return w == kw and keyboard_row(px, w) == 0
        check(wait_for(drawn, interval=0.5), "the key display shows its keyboards")

    other_menu(wid, "softkeyboard")
    sid = tool_window(proc.pid, "Software Keyboard")
    if check(sid is not None, "Other > Software keyboard opens the software keyboard"):
        check(guilib.size(sid) == (308, 94), "the software keyboard is 308 x 94 (got %s)" % (guilib.size(sid),))
        guilib.xdotool("windowmove", "--sync", sid, str(SOFTKBD_POS[0]), str(SOFTKBD_POS[1]))
        picture = None

        def drawn():
            nonlocal picture
            picture = guilib.pixels(sid, os.path.join(tmp, "softkbd.png"))
            w, h, px = picture
            colours = {rgb(px, w, x, y) for y in range(h) for x in range(w)}
            return len(colours) >= 5 and colours <= SOFTKBD_COLOURS
        wait_for(drawn, interval=0.5)
        w, h, px = picture
        colours = {rgb(px, w, x, y) for y in range(h) for x in range(w)}
        check(len(colours) >= 5 and colours <= SOFTKBD_COLOURS,
              "the software keyboard is drawn in its palette (%d colours)" % len(colours))
        check(rgb(px, w, 6, 0) == 0x303030, "the caps lamp is off")

        # the B key (row 3, sixth key): the guest echoes it on its second line
        _, _, before = g.screenshot(wid, os.path.join(tmp, "before.png"), top)
        guilib.xdotool("mousemove", "--window", sid, "98", "70", "click", "1")

        def echoed():
            w, h, after = g.screenshot(wid, os.path.join(tmp, "after.png"), top)
            return any(after[i] != before[i] for i in range(16 * 640 * 3, 32 * 640 * 3))
        check(wait_for(echoed, interval=0.5), "a click on a software-keyboard key reaches the guest")

        def lamps():
            w, h, px = guilib.pixels(sid, os.path.join(tmp, "caps.png"))
            return rgb(px, w, 6, 0), rgb(px, w, 15, 0)
        # the CAPS key lights the caps lamp
        guilib.xdotool("mousemove", "--window", sid, "20", "55", "click", "1")
        check(wait_for(lambda: lamps() == (0x118811, 0x303030), interval=0.5),
              "the caps lamp lights after the CAPS key")
        guilib.xdotool("mousemove", "--window", sid, "20", "55", "click", "1")
        wait_for(lambda: lamps()[0] == 0x303030, interval=0.5)

    if sid is not None:
        other_menu(wid, "softkeyboard")
        check(gone(proc.pid, "Software Keyboard"), "Other > Software keyboard again closes it")
    if kid is not None:
        other_menu(wid, "keydisplay")
        check(gone(proc.pid, "Key Display"), "Other > Key display again closes it")

    # Emulate > Exit: the program has handled the moves before
    guilib.open_menu(wid)
    guilib.keys("Up", "Return")
    rc = guilib.ended(proc)
    check(rc == 0, "Exit from the menu ends the program with status 0 (got %r)" % rc)
    if rc is None:
        return
    for title, pos in (("VQ7 keydisp", KEYDISP_POS), ("VQ7 software keyboard", SOFTKBD_POS)):
        items = guilib.read_config(rcfile, title)
        got = (items.get("WindposX"), items.get("WindposY"))
        check(got == (str(pos[0]), str(pos[1])), "[%s] keeps the window position %s (got %s)" % (title, pos, got))


def reopen(home, disk):
    """The next start opens the windows where they were left."""
    proc, wid = guilib.launch([PROGRAM, disk], guilib.environment(home), "the main window appears again")
    if wid is None:
        return
    other_menu(wid, "keydisplay")
    kid = tool_window(proc.pid, "Key Display")
    if check(kid is not None, "the key display opens again"):
        check(position(kid) == KEYDISP_POS, "the key display opens at %s (got %s)" % (KEYDISP_POS, position(kid)))
    other_menu(wid, "softkeyboard")
    sid = tool_window(proc.pid, "Software Keyboard")
    if check(sid is not None, "the software keyboard opens again"):
        check(position(sid) == SOFTKBD_POS,
              "the software keyboard opens at %s (got %s)" % (SOFTKBD_POS, position(sid)))
    guilib.terminate(proc)
    rc = guilib.ended(proc)
    check(rc == 0, "SIGTERM with the tool windows open ends with status 0 (got %r)" % rc)


def main():
    def body(tmp):
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        disk = os.path.join(tmp, "key.d88")
        with open(BOOTSECTOR, "rb") as f:
            boot = f.read()
        with open(disk, "wb") as f:
            f.write(g.d88_2hd(boot))
        open_and_use(tmp, home, disk)
        reopen(home, disk)
    return guilib.run_checks("vq7toolwin.", body)


if __name__ == "__main__":
    sys.exit(main())
