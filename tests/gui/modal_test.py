#!/usr/bin/env python3
"""Settings dialogs and message boxes of the real program stay with the
main window: each is transient for it (WM_TRANSIENT_FOR), centred on it and
has the keyboard as it opens, and a click on the emulated screen leaves it
above the main window, still with the keyboard.

Run inside an X server (xvfb-run -a). Argument: the program."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guilib import (activate_menu, check, environment, find_window, focused, geometry, keys,  # noqa: E402
                    launch, open_menu, run_checks, terminate, ended, wait_for, wait_gone, xdotool)

PROGRAM = sys.argv[1]
APP = os.path.basename(PROGRAM)
IA32 = APP == "xvq71zel"
LOAD3 = 14      # Down presses in the Stat menu: Save 0-9, a separator, Load 0-9


def transient_for(wid):
    """The window a window is transient for, as a number; None without one."""
    out = subprocess.run(["xprop", "-id", wid, "WM_TRANSIENT_FOR"], capture_output=True, text=True,
                         timeout=60).stdout
    m = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
    return int(m.group(1), 16) if m else None


def stacking():
    """The root window's children from the bottom to the top (xwininfo
    lists them top first)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                         timeout=60).stdout
    return [int(w, 16) for w in reversed(re.findall(r"^\s+(0x[0-9a-fA-F]+)", out, re.M))]


def above(top, below):
    order = stacking()
    return int(top) in order and int(below) in order and order.index(int(top)) > order.index(int(below))


def centred(wid, main):
    d, m = geometry(wid), geometry(main)
    if d is None or m is None:
        return False
    return abs((d[0] + d[2] / 2) - (m[0] + m[2] / 2)) <= 2 and abs((d[1] + d[3] / 2) - (m[1] + m[3] / 2)) <= 2


def stays_over(proc, main, title, close):
    """The window titled title has just been opened over main; close: the
    keys that close it."""
    wid = find_window(proc.pid, "^%s$" % re.escape(title))
    if not check(wid is not None, "%s: the window opens" % title):
        return
    check(transient_for(wid) == int(main), "%s: transient for the main window" % title)
    check(wait_for(lambda: focused() == wid), "%s: has the keyboard as it opens" % title)
    check(centred(wid, main), "%s: centred on the main window (%s over %s)" % (title, geometry(wid),
                                                                             geometry(main)))
    check(above(wid, main), "%s: above the main window" % title)
    # a click on the emulated screen, then time for anything it would start
    xdotool("mousemove", "--window", main, "320", "300", "click", "1")
    time.sleep(1)
    check(above(wid, main), "%s: after a click on the screen, still above the main window" % title)
    check(focused() == wid, "%s: after a click on the screen, still with the keyboard" % title)
    keys(*close, window=wid)
    check(wait_gone(proc.pid, "^%s$" % re.escape(title)), "%s: closes" % title)


def body(tmp):
    home = os.path.join(tmp, "home")
    conf = os.path.join(home, ".config", APP)
    os.makedirs(conf)
    # the Stat menu is there with state saving on
    with open(os.path.join(conf, APP + "rc"), "w", encoding="utf-8") as f:
        f.write("[%s]\nSTATSAVE = true\n" % ("Vornhallowmarzel_IA32" if IA32 else "Vornhallowmarzel"))
    proc, main = launch([PROGRAM], environment(home), "the main window appears")
    if main is None:
        return
    # each closed by Cancel's mnemonic, or OK
    dialogs = [("configure", "Configure", ["alt+c"]), ("about", "About Vornhallowmarsh zel", ["Return"])]
    if IA32:
        dialogs.append(("pciopt", "PCI option", ["alt+c"]))
    for action, title, close in dialogs:
        activate_menu(main, action, pci=IA32)
        stays_over(proc, main, title, close)
    # a state slot never saved: the message box of the failed load
    open_menu(main, 1)
    keys(*(["Down"] * LOAD3 + ["Return"]))
    stays_over(proc, main, "Status Load", ["Return"])
    terminate(proc)
    check(ended(proc) == 0, "the program ends with status 0")


if __name__ == "__main__":
    sys.exit(run_checks("vq7modal.", body))
