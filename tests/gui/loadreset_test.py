#!/usr/bin/env python3
"""The disks a state brings back stay the machine's disks: a state saved
with a floppy and an IDE disk named relatively (on the command line and in
the configuration file) is loaded from the Stat menu in a run started in
another folder and given neither; after Emulate > Reset the guest boots
again and writes to both images, and at exit the configuration file names
the hard disk by its absolute path.

The guest (a 2HD boot floppy) clears its count at boot and once a frame
writes "VQ7W" and the count to both disks, so a count below the one before
the reset was written after it.

Run inside an X server (xvfb-run -a). Arguments: the program, the guest's
boot sector."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guilib import (activate_menu, answer, check, ended, environment, launch, read_config,  # noqa: E402
                    run_checks, terminate, wait_for)
from diskwriter import FDD_RECORD, HDD_RECORD, LOAD0, SAVE0, count, make_images, stat_menu  # noqa: E402

PROGRAM, GUEST = sys.argv[1], sys.argv[2]
APP = os.path.basename(PROGRAM)
SECTION = "Vornhallowmarzel_IA32" if APP == "xvq71zel" else "Vornhallowmarzel"


def body(tmp):
    home = os.path.join(tmp, "home")
    conf = os.path.join(home, ".config", APP)
    os.makedirs(os.path.join(conf, "sav"))
    rcfile = os.path.join(conf, APP + "rc")
    images = os.path.join(tmp, "images")
    os.makedirs(images)
    floppy = os.path.join(images, "boot.hdm")
    disk = os.path.join(images, "disk.hdi")
    make_images(GUEST, floppy, disk)
    slot = os.path.join(conf, "sav", APP + ".s00")

    def config(*lines):
        with open(rcfile, "w", encoding="utf-8") as f:
            f.write("\n".join(["[%s]" % SECTION, "STATSAVE = true", "ITF_WORK = false"] + list(lines)) + "\n")

    env = environment(home)

    # 1: started in the images' folder, both named relatively; Stat > Save 0
    config("HDD1FILE = disk.hdi")
    proc, wid = launch([PROGRAM, "boot.hdm"], env, "the main window appears", cwd=images)
    if wid is None:
        return
    check(wait_for(lambda: count(disk, HDD_RECORD) > 0 and count(floppy, FDD_RECORD) > 0),
          "the guest writes to the floppy and the IDE disk")
    stat_menu(wid, SAVE0)
    check(wait_for(lambda: os.path.exists(slot)), "Save 0 writes %s" % slot)
    time.sleep(1)
    terminate(proc)
    check(ended(proc) == 0, "the first run ends with status 0")
    first = (count(floppy, FDD_RECORD), count(disk, HDD_RECORD))

    # 2: started elsewhere without disks; Stat > Load 0, then Emulate > Reset
    config()
    proc, wid = launch([PROGRAM], env, "the main window appears without disks", cwd=home)
    if wid is None:
        return
    # the guest wrote to both images after the save: the load asks first
    stat_menu(wid, LOAD0)
    check(answer(proc, "Status Load", "alt+y"), "Load 0 of the changed images asks and is answered Yes")
    check(wait_for(lambda: count(floppy, FDD_RECORD) > first[0] and count(disk, HDD_RECORD) > first[1]),
          "after Load 0 the guest writes to both images")
    before = (count(floppy, FDD_RECORD), count(disk, HDD_RECORD))
    activate_menu(wid, "reset")
    check(wait_for(lambda: 0 < count(floppy, FDD_RECORD) < before[0]),
          "after Emulate > Reset the guest boots again from the floppy")
    check(wait_for(lambda: 0 < count(disk, HDD_RECORD) < before[1]),
          "after Emulate > Reset the guest writes to the hard disk the state brought back")
    terminate(proc)
    check(ended(proc) == 0, "the second run ends with status 0")
    saved = read_config(rcfile, SECTION).get("HDD1FILE")
    want = os.path.join(os.path.realpath(images), "disk.hdi")
    check(saved == want, "at exit HDD1FILE names the hard disk (%r, want %r)" % (saved, want))


if __name__ == "__main__":
    sys.exit(run_checks("vq7loadreset.", body))
