#!/usr/bin/env python3
"""The emulated screen as a new user meets it: the first screen's Japanese
text drawn from the font that scripts/link-font.sh gives the program, the
picture kept beside an open menu and repainted under a closed menu and a
moved dialog while the emulation is paused, and the "DebugSS" menu shown
only while its toggle is on.

Run inside an X server (xvfb-run -a). Arguments: the program and
scripts/link-font.sh."""

import os
import subprocess
import sys
import time

from guilib import (activate_menu, check, ended, environment, find_window, focus, geometry, keys, launch,
                    menu_path, open_menu, pixels, run_checks, wait_for, wait_gone, windows, xdotool)

PROGRAM, LINKFONT = sys.argv[1], sys.argv[2]
APP = os.path.basename(PROGRAM)
PCI = APP == "xvq71zel"
# the built-in BIOS without a disk: this line in text row 12 from column 22
NOSYSTEM = "システムディスクをセットしてください"
W, H = 640, 400


def drawing_area(wid):
    """Screen position of the 640 x 400 drawing area below the menu bar."""
    x, y, _, h = geometry(wid)
    return x, y + h - H


def screen(tmp, x, y, w, h):
    """A part of the screen as it is shown: RGB bytes, w * h pixels."""
    return pixels("root", os.path.join(tmp, "shot.png"), "%dx%d+%d+%d" % (w, h, x, y))[2]


def picture(tmp, wid):
    x, y = drawing_area(wid)
    return screen(tmp, x, y, W, H)


def differing(a, b, inside=lambda x, y: True):
    """Pixels of two pictures of the drawing area that differ, among those
    for which inside(x, y) holds."""
    n = 0
    for y in range(H):
        for x in range(W):
            i = (y * W + x) * 3
            if a[i:i + 3] != b[i:i + 3] and inside(x, y):
                n += 1
    return n


def cell(px, x0, y0, size=16):
    return b"".join(px[((y0 + y) * W + x0) * 3:((y0 + y) * W + x0 + size) * 3] for y in range(size))


def other_windows(pid, main):
    """Rectangles (x0, y0, x1, y1) of the program's visible windows other than
    the main window: menus and dialogs."""
    rects = []
    for wid in windows(pid):
        if wid != main:
            x, y, w, h = geometry(wid)
            rects.append((x, y, x + w, y + h))
    return rects


def relative(rect, origin):
    ox, oy = origin
    return (rect[0] - ox, rect[1] - oy, rect[2] - ox, rect[3] - oy)


def within(rects):
    return lambda x, y: any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in rects)


def outside(rects):
    inside = within(rects)
    return lambda x, y: not inside(x, y)


def first_screen(tmp, wid):
    """Waits for the no-system screen; its text must come from the TrueType
    font: the same character twice gives the same cell, different ones
    different cells (the built-in font has one "?" for them all)."""
    px = cells = None

    def shown():
        nonlocal px, cells
        px = picture(tmp, wid)
        cells = [cell(px, 8 * 22 + 16 * i, 16 * 12) for i in range(len(NOSYSTEM))]
        return all(any(c) for c in cells)
    if not check(wait_for(shown, interval=1), "the no-system line is on the screen"):
        return None
    same = [(i, j) for i in range(len(NOSYSTEM)) for j in range(i + 1, len(NOSYSTEM)) if NOSYSTEM[i] == NOSYSTEM[j]]
    check(all(cells[i] == cells[j] for i, j in same), "a character shown twice is drawn alike twice")
    check(len(set(cells)) == len(set(NOSYSTEM)),
          "%d different characters give %d different glyphs" % (len(set(NOSYSTEM)), len(set(cells))))
    # the screen stays as it is (no cursor blinks there)
    time.sleep(1)
    again = picture(tmp, wid)
    check(again == px, "the first screen is still")
    return again


def menubar_extent(tmp, wid):
    """The right end of the menu bar's labels."""
    x, y, w, h = geometry(wid)
    bar = h - H
    px = screen(tmp, x, y, w, bar)
    # the rows of the labels, short of the bar's edges
    bg = px[(bar // 2 * w + w - 8) * 3:(bar // 2 * w + w - 7) * 3]
    right = 0
    for row in range(bar // 4, bar * 3 // 4):
        for col in range(w - 8):
            i = (row * w + col) * 3
            if px[i:i + 3] != bg:
                right = max(right, col)
    return right


def debugss_menu(tmp, wid):
    """The "DebugSS" menu after "Other" follows the "Debug snapshot" toggle."""
    xdotool("mousemove", "--window", wid, "320", "300")
    time.sleep(0.5)
    hidden = menubar_extent(tmp, wid)
    activate_menu(wid, "en_dbss", PCI)
    xdotool("mousemove", "--window", wid, "320", "300")
    shown = again = None

    def extent_on():
        nonlocal shown
        shown = menubar_extent(tmp, wid)
        return shown >= hidden + 40
    wait_for(extent_on, interval=0.5)
    activate_menu(wid, "en_dbss", PCI)
    xdotool("mousemove", "--window", wid, "320", "300")

    def extent_off():
        nonlocal again
        again = menubar_extent(tmp, wid)
        return again == hidden
    wait_for(extent_off, interval=0.5)
    check(shown >= hidden + 40, "Debug snapshot on shows the DebugSS menu (labels end at %d, then %d)" % (hidden, shown))
    check(again == hidden, "Debug snapshot off hides it again (labels end at %d)" % again)


def menu_and_dialog(tmp, proc, wid, ref):
    """A menu open over the running guest leaves the picture beside it; the
    dialog it opens pauses the emulation, and the picture under the closed
    menu and under the dialog moved across the window comes back at once."""
    origin = drawing_area(wid)
    menu, downs = menu_path("screenopt", PCI)
    open_menu(wid, menu)
    text = (8 * 22, 16 * 12, 8 * 22 + 16 * len(NOSYSTEM), 16 * 13)
    menus = covers = None

    def menu_over_text():
        nonlocal menus, covers
        menus = [relative(r, origin) for r in other_windows(proc.pid, wid)]
        covers = [r for r in menus if r[0] < text[2] and r[2] > text[0] and r[1] < text[1] and r[3] > text[3]]
        return len(covers) == 1
    if not check(wait_for(menu_over_text), "the Screen menu opens over the no-system line (%s)" % menus):
        keys("Escape", "Escape")
        return
    # what is drawn shows some time after the windows are there
    open_ = None

    def drawn():
        nonlocal open_
        open_ = picture(tmp, wid)
        return differing(open_, ref, within(covers)) > 0 and differing(open_, ref, outside(covers)) == 0
    wait_for(drawn, interval=0.5)
    check(differing(open_, ref, within(covers)) > 0, "the menu is drawn over the picture")
    check(differing(open_, ref, outside(covers)) == 0, "beside the open menu the picture is the guest's")

    keys(*(["Down"] * downs + ["Return"]))
    dlg = find_window(proc.pid, "^Screen option$")
    if not check(dlg is not None, "Screen option... opens its dialog"):
        return
    # the menu goes as the dialog comes
    wait_for(lambda: len(other_windows(proc.pid, wid)) == 1)
    dialogs = [relative(r, origin) for r in other_windows(proc.pid, wid)]
    uncovered = lambda x, y: within(covers)(x, y) and outside(dialogs)(x, y)  # noqa: E731
    check(wait_for(lambda: differing(picture(tmp, wid), ref, uncovered) == 0, interval=0.5),
          "under the closed menu the picture is the guest's while the dialog is open")

    # the dialog across the text line, then off the window
    xdotool("windowmove", "--sync", dlg, str(origin[0] + 100), str(origin[1] + 150))
    check(wait_for(lambda: differing(picture(tmp, wid), ref) > 0, interval=0.5),
          "the dialog moved over the picture covers it")
    xdotool("windowmove", "--sync", dlg, str(origin[0] + W + 50), str(origin[1]))
    check(wait_for(lambda: differing(picture(tmp, wid), ref) == 0, interval=0.5),
          "after the dialog moved away the whole picture is the guest's")
    keys("alt+c", window=dlg)
    check(wait_gone(proc.pid, "^Screen option$"), "Cancel closes the dialog")


def main():
    def body(tmp):
        home = os.path.join(tmp, "home")
        os.mkdir(home)
        env = environment(home)
        r = subprocess.run([LINKFONT], env=env, capture_output=True, text=True, timeout=60)
        check(r.returncode == 0, "link-font.sh succeeds (%s)" % r.stderr.strip())
        for app in ("xvq71zel", "xvq7zel"):
            ttf = os.path.join(home, ".config", app, "default.ttf")
            check(os.path.isfile(ttf), "link-font.sh gives %s its default.ttf" % app)
        proc, wid = launch([PROGRAM], env, "the main window appears")
        if wid is None:
            return
        focus(wid)
        ref = first_screen(tmp, wid)
        if ref is not None:
            debugss_menu(tmp, wid)
            menu_and_dialog(tmp, proc, wid, ref)
        focus(wid)
        activate_menu(wid, "exit", PCI)
        check(ended(proc) == 0, "Emulate > Exit ends the program")
    return run_checks("vq7screen.", body)


if __name__ == "__main__":
    sys.exit(main())
