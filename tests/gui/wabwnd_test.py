#!/usr/bin/env python3
"""The window accelerator's own window in the real program. With
MULTIWND on, a guest that switches the relay to the built-in GD54xx and
draws at 640 x 480 and then 1024 x 768 gets a second top-level window of
the picture's size showing the picture, at WindposX/WindposY, and a move of
that window is kept in the configuration file; the main window keeps the
PC-98 screen. With MULTHREAD on as well, the frames of the new size still
reach the window. With MULTIWND off no second window appears and the
picture takes the main window.

Run inside an X server (xvfb-run -a). Arguments: the program (the IA-32
one: the guest uses 32-bit registers), the guest boot sector (1024 bytes)."""

import os
import subprocess
import sys
import time

import guilib
from guilib import check, geometry, size, wait_for

PROGRAM, BOOTSECTOR = sys.argv[1], sys.argv[2]
APP = os.path.basename(PROGRAM)
SECTION = "Vornhallowmarzel_IA32"
WABSECTION = "VQ7 Window Accelerator"
WABTITLE = "^Window Accelerator$"

START_POS = (200, 150)
MOVED_POS = (312, 226)

# The guest's second picture from the chip's rules: a dark blue background
# (DAC entry 0), the 640-pitch rectangle of the first mode still in video
# memory, the 1024-pitch rectangle of the second, both the pattern F0h
# expanded (red for the first four pixels of every eight, then green), and
# the 32 x 32 cursor in yellow at (1000, 736), cut by the right edge.
BACKGROUND = bytes((0x00, 0x00, 0x80))
RED = bytes((0xfc, 0x00, 0x00))
GREEN = bytes((0x00, 0xfc, 0x00))
YELLOW = bytes((0xff, 0xff, 0x00))
FILLS = [(50 * 640 + 100, 640, 200, 100), (500 * 1024 + 600, 1024, 300, 200)]
CURSOR = (1000, 736)


def expected(x, y):
    if CURSOR[0] <= x < CURSOR[0] + 32 and CURSOR[1] <= y < CURSOR[1] + 32:
        return YELLOW
    at = y * 1024 + x
    colour = BACKGROUND
    for addr, pitch, w, h in FILLS:
        rel = at - addr
        if rel >= 0 and rel // pitch < h and rel % pitch < w:
            colour = RED if (rel % pitch) & 7 < 4 else GREEN
    return colour


EXPECTED = b"".join(expected(x, y) for y in range(768) for x in range(1024))


def wrong_pixels(px):
    return sum(1 for i in range(0, len(EXPECTED), 3) if px[i:i + 3] != EXPECTED[i:i + 3])


def write_config(home, multiwnd, multithread):
    folder = os.path.join(home, ".config", APP)
    os.makedirs(folder, exist_ok=True)
    rcfile = os.path.join(folder, APP + "rc")
    with open(rcfile, "w", encoding="utf-8") as f:
        f.write("[%s]\nUSE_CLGD=true\nCLGDTYPE=91\nWAB_ANSW=1\n" % SECTION)
        f.write("[%s]\nWindposX=%d\nWindposY=%d\nMULTIWND=%s\nMULTHREAD=%s\nHALFTONE=false\n"
                % (WABSECTION, START_POS[0], START_POS[1], multiwnd, multithread))
    return rcfile


def start(tmp, name, disk, multiwnd, multithread, what):
    home = os.path.join(tmp, name)
    rcfile = write_config(home, multiwnd, multithread)
    proc, wid = guilib.launch([PROGRAM, disk], guilib.environment(home), "%s: the main window appears" % what,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return proc, wid, rcfile


def stop(proc, what):
    guilib.terminate(proc)
    rc = guilib.ended(proc)
    check(rc == 0, "%s: SIGTERM ends the program with status 0 (got %r)" % (what, rc))
    return rc == 0


def own_window(tmp, disk, multithread):
    what = "MULTIWND on, MULTHREAD %s" % multithread
    proc, wid, rcfile = start(tmp, "multi-" + multithread, disk, "true", multithread, what)
    if wid is None:
        return
    aid = guilib.find_window(proc.pid, WABTITLE)
    if not check(aid is not None, "%s: a second top-level window appears" % what):
        stop(proc, what)
        return
    check(geometry(aid)[:2] == START_POS,
          "%s: it opens at WindposX/WindposY %s (got %s)" % (what, START_POS, geometry(aid)[:2]))
    check(wait_for(lambda: size(aid) == (1024, 768), interval=0.3),
          "%s: it follows the guest's picture to 1024 x 768 (got %s)" % (what, geometry(aid)))
    wrong = None

    def shown():
        nonlocal wrong
        w, h, px = guilib.pixels(aid, os.path.join(tmp, "wab-%s.png" % multithread))
        wrong = wrong_pixels(px) if (w, h) == (1024, 768) else None
        return wrong == 0
    wait_for(shown, interval=0.5)
    check(wrong == 0, "%s: it shows the guest's picture (%s pixels differ)" % (what, wrong))
    check(geometry(wid)[2] == 640, "%s: the main window keeps the 640-pixel PC-98 screen (got %s)"
          % (what, geometry(wid)))

    guilib.xdotool("windowmove", "--sync", aid, str(MOVED_POS[0]), str(MOVED_POS[1]))
    # the position is kept as the program handles the move
    guilib.handled(wid)
    if stop(proc, what):
        items = guilib.read_config(rcfile, WABSECTION)
        got = (items.get("WindposX"), items.get("WindposY"))
        check(got == (str(MOVED_POS[0]), str(MOVED_POS[1])),
              "%s: the moved window's position %s is kept (got %s)" % (what, MOVED_POS, got))


def main_window_only(tmp, disk):
    what = "MULTIWND off"
    proc, wid, _ = start(tmp, "single", disk, "false", "false", what)
    if wid is None:
        return
    # the main window takes the 1024 x 768 picture below its menu bar
    def grown():
        g = geometry(wid)
        return g is not None and g[2] == 1024 and g[3] > 768
    check(wait_for(grown, interval=0.3), "%s: the guest's picture takes the main window (got %s)"
          % (what, geometry(wid)))
    # a second window would have come with the new size
    time.sleep(1)
    named = guilib.xdotool("search", "--all", "--pid", str(proc.pid), "--name", WABTITLE).stdout.split()
    visible = guilib.xdotool("search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", ".").stdout.split()
    check(not named and visible == [wid], "%s: no second window appears (got %s)" % (what, visible))
    stop(proc, what)


def main():
    if not check(os.path.isfile(BOOTSECTOR) and os.path.getsize(BOOTSECTOR) == 1024,
                 "the guest boot sector %s exists" % BOOTSECTOR):
        return 1

    def body(tmp):
        with open(BOOTSECTOR, "rb") as f:
            boot = f.read()
        disk = os.path.join(tmp, "wabdraw.hdm")
        with open(disk, "wb") as f:
            f.write(boot + bytes(77 * 2 * 8 * 1024 - len(boot)))
        own_window(tmp, disk, "false")
        own_window(tmp, disk, "true")
        main_window_only(tmp, disk)
    return guilib.run_checks("vq7wabwnd.", body)


if __name__ == "__main__":
    sys.exit(main())
