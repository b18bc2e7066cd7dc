#!/usr/bin/env python3
"""Machine states across program starts in the real program: a state saved
from the Stat menu with a floppy and an IDE disk loads after a restart that
is given neither, and the guest goes on writing to both; with the resume
setting on, the machine, its screen and its disks are back after an exit and
a new start given another floppy. A load whose images changed since the save
asks first, naming each image, and No leaves the machine as it was; after a
load the window title names the state's floppy.

The guest (a 2HD boot floppy) paints the text screen red and once a frame
writes "VQ7W" and its count to both disks; the count is also at 2000:0004h.

Run inside an X server (xvfb-run -a). Arguments: the program, the guest's
boot sector."""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guilib import (answer, check, ended, environment, find_window, keys, launch, message_text,  # noqa: E402
                    pixels, run_checks, terminate, wait_for, wait_gone, window_name)
from diskwriter import FDD_RECORD, HDD_RECORD, LOAD0, SAVE0, count, make_images, stat_menu  # noqa: E402

PROGRAM, GUEST = sys.argv[1], sys.argv[2]
APP = os.path.basename(PROGRAM)
SECTION = "[Vornhallowmarzel_IA32]" if APP == "xvq71zel" else "[Vornhallowmarzel]"

COUNT_AT = 0x20004                      # the guest's count in memory


def saved_count(path):
    """The guest's count in a state file: the MEMORY section holds memory
    from address 0."""
    data = open(path, "rb").read()
    pos = 48
    while pos + 16 <= len(data):
        name = data[pos:pos + 10].rstrip(b"\0")
        size = struct.unpack_from("<I", data, pos + 12)[0]
        if name == b"MEMORY":
            return struct.unpack_from("<I", data, pos + 16 + COUNT_AT)[0]
        pos += 16 + ((size + 15) & ~15)
    return -1


def red(wid, tmp):
    """Whether most of the picture below the menu bar is red."""
    w, h, px = pixels(wid, os.path.join(tmp, "shot.png"))
    top = h - 400
    n = 0
    total = 0
    for y in range(top + 20, h - 20, 10):
        for x in range(20, w - 20, 10):
            r, g, b = px[(y * w + x) * 3:(y * w + x) * 3 + 3]
            total += 1
            n += r > 150 and g < 80 and b < 80
    return total > 0 and n > total * 0.9


def body(tmp):
    home = os.path.join(tmp, "home")
    conf = os.path.join(home, ".config", APP)
    os.makedirs(os.path.join(conf, "sav"))
    rcfile = os.path.join(conf, APP + "rc")
    floppy = os.path.join(tmp, "boot.hdm")
    disk = os.path.join(tmp, "disk.hdi")
    make_images(GUEST, floppy, disk)
    slot = os.path.join(conf, "sav", APP + ".s00")
    resume = os.path.join(conf, "sav", APP + ".sav")

    def config(*lines):
        with open(rcfile, "w", encoding="utf-8") as f:
            f.write("\n".join([SECTION, "STATSAVE = true", "ITF_WORK = false"] + list(lines)) + "\n")

    env = environment(home)

    # 1: the guest runs from the floppy with the IDE disk; Stat > Save 0
    config("HDD1FILE = " + disk)
    proc, wid = launch([PROGRAM, floppy], env, "the main window appears")
    if wid is None:
        return
    check(wait_for(lambda: count(disk, HDD_RECORD) > 0 and count(floppy, FDD_RECORD) > 0),
          "the guest writes to the floppy and the IDE disk")
    check(wait_for(lambda: red(wid, tmp), interval=0.5), "the guest's red screen is shown")
    stat_menu(wid, SAVE0)
    check(wait_for(lambda: os.path.exists(slot)), "Save 0 writes %s" % slot)
    time.sleep(2)
    terminate(proc)
    check(ended(proc) == 0, "the first run ends with status 0")
    at_save = saved_count(slot)
    first = (count(floppy, FDD_RECORD), count(disk, HDD_RECORD))
    check(0 < at_save <= min(first), "the state holds the guest's count (%d, images %s)" % (at_save, first))

    # 2: neither disk given, resume on: the missing resume file is reported.
    # The guest wrote to both images after the save: Stat > Load 0 asks,
    # naming them; No keeps the machine, Yes brings the guest back
    config("e_resume = true")
    proc, wid = launch([PROGRAM], env, "the main window appears without disks")
    if wid is None:
        return
    check(answer(proc, "Resume", "Return"), "a missing resume file: the \"Resume\" box, answered")
    time.sleep(2)
    check(not red(wid, tmp), "without disks the machine does not run the guest")
    title = window_name(wid)
    check("FDD1:" not in title, "without disks the title names no floppy (%r)" % title)
    stat_menu(wid, LOAD0)
    box = find_window(proc.pid, "^Status Load$")
    text = message_text(box) if check(box is not None, "Load 0 of changed images asks") else ""
    want = "Conflict!\nFDD1: updated (%s)\nIDE#1: updated (%s)\nContinue?" % (floppy, disk)
    check(text == want, "the question names each changed image: %r, expected %r" % (text, want))
    if box is not None:
        keys("alt+n", window=box)
        check(wait_gone(proc.pid, "^Status Load$"), "the question is answered No")
    time.sleep(2)
    check(not red(wid, tmp) and window_name(wid) == title, "after No the machine and its title are as they were")
    check((count(floppy, FDD_RECORD), count(disk, HDD_RECORD)) == first, "after No neither image is written")
    stat_menu(wid, LOAD0)
    check(answer(proc, "Status Load", "alt+y"), "Load 0 asks again and is answered Yes")
    check(wait_for(lambda: count(floppy, FDD_RECORD) > first[0] and count(disk, HDD_RECORD) > first[1]),
          "after Load 0 the guest writes to both images again")
    check(wait_for(lambda: red(wid, tmp), interval=0.5), "after Load 0 the guest's screen is back")
    check(wait_for(lambda: window_name(wid).endswith("  FDD1:boot.hdm")),
          "after Load 0 the title names the state's floppy (%r)" % window_name(wid))
    terminate(proc)
    check(ended(proc) == 0, "the second run ends with status 0")
    check(os.path.exists(resume), "the exit with resume on writes %s" % resume)
    second = (count(floppy, FDD_RECORD), count(disk, HDD_RECORD))
    check(second[0] > first[0] and second[1] > first[1] and saved_count(resume) >= max(second),
          "the resume state holds the count the images last got (%d, images %s)" % (saved_count(resume), second))

    # 3: started again with another floppy: the machine is back with the
    # state's floppy, which the title names
    other = os.path.join(tmp, "other.hdm")
    with open(other, "wb") as f:
        f.write(bytes(77 * 2 * 8 * 1024))
    proc, wid = launch([PROGRAM, other], env, "the main window appears again")
    if wid is None:
        return
    check(find_window(proc.pid, "^Resume$", timeout=5) is None, "the resume state loads without a question")
    check(wait_for(lambda: count(floppy, FDD_RECORD) > second[0] and count(disk, HDD_RECORD) > second[1]),
          "after the restart the guest goes on writing to both images")
    check(wait_for(lambda: red(wid, tmp), interval=0.5), "after the restart the guest's screen is back")
    check(window_name(wid).endswith("  FDD1:boot.hdm"),
          "after the resume the title names the state's floppy (%r)" % window_name(wid))
    check(count(other, FDD_RECORD) == -1, "the floppy of the command line is not written")
    terminate(proc)
    check(ended(proc) == 0, "the third run ends with status 0")


if __name__ == "__main__":
    sys.exit(run_checks("vq7resume.", body))
