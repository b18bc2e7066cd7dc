#!/usr/bin/env python3
"""The new-disk and host-drive dialogs of the real program in an X server.

Each dialog is opened from its menu item; OK writes exactly the intended
configuration keys (the file is compared before and after), Cancel writes
nothing, new images appear with the right size and header, and a failed
creation shows a message box and leaves no file.

Run inside an X server (xvfb-run -a). Arguments: the program, and a folder
that receives a screenshot of each dialog."""

import os
import resource
import signal
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guilib import (activate_menu, check, config_changes, environment, find_window, focus,  # noqa: E402
                    keys, open_menu, open_submenu, read_config, run_checks, screenshot, wait_for, wait_exit,
                    wait_gone, windows, written)

PROGRAM, SHOTS = sys.argv[1], sys.argv[2]
APP = os.path.basename(PROGRAM)
SECTION = "Vornhallowmarzel_IA32" if APP == "xvq71zel" else "Vornhallowmarzel"
HISTORY = "VQ7 hostdrv"
PCI = APP == "xvq71zel"

class Session:
    """One run of the program; filelimit bounds the size of files it writes."""

    def __init__(self, home, filelimit=None):
        def limit():
            if filelimit:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (filelimit, filelimit))
        self.proc = subprocess.Popen([PROGRAM], env=environment(home), preexec_fn=limit)
        self.wid = find_window(self.proc.pid, proc=self.proc)

    def window(self, name):
        wid = find_window(self.proc.pid, "^%s$" % name)
        if wid:
            focus(wid)
        return wid

    def windows(self, name):
        return windows(self.proc.pid, "^%s$" % name)

    def others(self, name, known):
        """Windows titled name that are not among known, once there are any."""
        return wait_for(lambda: [w for w in self.windows(name) if w not in known])

    def gone(self, name):
        return wait_gone(self.proc.pid, "^%s$" % name)

    def quit(self):
        """Emulate > Exit: the configuration file is written if anything changed."""
        if self.wid:
            focus(self.wid)
            activate_menu(self.wid, "exit", PCI)
        rc = wait_exit(self.proc)
        if rc is None:
            self.proc.kill()
            self.proc.wait()
        return rc


def send(window, steps):
    """Key names pressed, and ("type", text) typed, one after another into window."""
    keys(*steps, window=window, delay=0.35)


def shot(wid, name):
    path = os.path.join(SHOTS, APP + "_" + name + ".png")
    screenshot(wid, path)


def first_start(home):
    s = Session(home)
    check(s.wid is not None, "the main window appears")
    check(s.quit() == 0, "the first start ends through Emulate > Exit")
    return os.path.join(home, ".config", APP, APP + "rc")


def set_config(rcfile, values, history):
    """Rewrites the main section with values and appends the history section."""
    lines = open(rcfile, encoding="utf-8").read().split("\n")
    out = []
    for line in lines:
        key = line.split(" = ", 1)[0]
        if key in values:
            line = "%s = %s" % (key, values[key])
        out.append(line)
    text = "\n".join(out).rstrip("\n") + "\n[%s]\n" % HISTORY
    text += "".join("%s = %s\n" % kv for kv in history.items())
    open(rcfile, "w", encoding="utf-8").write(text)


def snapshot(rcfile):
    return open(rcfile, "rb").read(), read_config(rcfile, SECTION), read_config(rcfile, HISTORY)


# ---- host drive -------------------------------------------------------------------------

def hostdrv_cases(home, rcfile, share, newshare):
    longroot = "/" + "a" * 4090
    history = {"HOSTDRV0": share, "HOSTDRV1": "/old/share"}
    # a folder stored by OK goes to the front of the history
    picked = {"HOSTDRV0": newshare, "HOSTDRV1": share, "HOSTDRV2": "/old/share"}
    # keys typed into the dialog, the changes expected, the history then, and a screenshot name
    cases = [
        ("Cancel", ["alt+c"], {}, history, "hostdrv"),
        ("OK without a change", ["alt+o"], {}, history, None),
        ("Enabled ticked", ["space", "alt+o"], {"use_hdrv": ("false", "true")}, history, None),
        ("a new folder typed", ["Tab", ("type", newshare), "alt+o"], {"hdrvroot": (share, newshare)}, picked, None),
    ]
    for what, typed, expected, wanthistory, name in cases:
        set_config(rcfile, {"use_hdrv": "false", "hdrvroot": share, "hdrv_acc": "5"}, history)
        before = snapshot(rcfile)
        s = Session(home)
        activate_menu(s.wid, "hostdrvopt", PCI)
        dlg = s.window("Hostdrv option")
        if not check(dlg is not None, "host drive, %s: the dialog 'Hostdrv option' opens from its menu item" % what):
            s.proc.kill()
            s.proc.wait()
            continue
        if name:
            shot(dlg, name)
        send(dlg, typed)
        check(s.gone("Hostdrv option"), "host drive, %s: the dialog closes" % what)
        check(s.quit() == 0, "host drive, %s: the program ends" % what)
        after = snapshot(rcfile)
        if expected:
            check(config_changes(before[1], after[1]) == expected,
                  "host drive, %s: only %s change (got %s)" % (what, sorted(expected),
                                                              config_changes(before[1], after[1])))
            got = {k: v for k, v in after[2].items() if v}
            check(got == wanthistory, "host drive, %s: the folder history is %s (got %s)" % (what, wanthistory, got))
        else:
            check(after[0] == before[0], "host drive, %s: the configuration file is untouched" % what)

    # a folder longer than the setting holds is refused, not cut
    set_config(rcfile, {"use_hdrv": "false", "hdrvroot": longroot, "hdrv_acc": "1"}, {})
    before = snapshot(rcfile)
    s = Session(home)
    activate_menu(s.wid, "hostdrvopt", PCI)
    dlg = s.window("Hostdrv option")
    if check(dlg is not None, "host drive, long folder: the dialog opens"):
        send(dlg, ["Tab", "End", ("type", "bcdef"), "alt+o"])
        boxes = s.others("Hostdrv option", [dlg])
        check(len(boxes) == 1 and len(s.windows("Hostdrv option")) == 2,
              "host drive, long folder: OK shows a message box over the dialog")
        if boxes:
            shot(boxes[0], "hostdrv_toolong")
            focus(boxes[0])
            keys("Return")
        check(wait_for(lambda: s.windows("Hostdrv option") == [dlg]),
              "host drive, long folder: the dialog stays open")
        send(dlg, ["alt+c"])
    check(s.quit() == 0, "host drive, long folder: the program ends")
    check(snapshot(rcfile)[0] == before[0], "host drive, long folder: the configuration file is untouched")


# ---- new disks --------------------------------------------------------------------------

def open_newdisk(s, hard):
    """Emulate > New disk > Floppy / Hard disk image..."""
    focus(s.wid)
    open_menu(s.wid)
    keys("Down", "Down", "Down")
    open_submenu(s.wid)
    keys(*(["Down"] if hard else []), "Return")


def choose_name(s, hard, path):
    title = "Create new hard disk image file" if hard else "Create new floppy disk image file"
    chooser = s.window(title)
    if chooser is None:
        return False
    send(chooser, ["ctrl+a", ("type", path), "Return"])
    return s.gone(title)


def newdisk_run(s, hard, path, steps, dialog, shotname=None):
    """Names the file, then drives the new-disk dialog; False when a window is missing."""
    open_newdisk(s, hard)
    if not choose_name(s, hard, path):
        return False
    dlg = s.window(dialog)
    if dlg is None:
        return False
    if shotname:
        shot(dlg, shotname)
    send(dlg, steps)
    return dlg


def file_size(path):
    return os.path.getsize(path) if os.path.exists(path) else -1


def d88_header(label, disktype):
    head = label.encode("ascii").ljust(17, b"\0") + bytes(9) + bytes([0, disktype]) + struct.pack("<I", 688)
    return head + bytes(688 - len(head))


def refused(s, path, size, shotname, keep=False):
    """A size beyond the kind's limits: a message box, then the size dialog
    again with an empty entry; Cancel ends it unless keep."""
    HD = "Create new hard disk image"
    name = os.path.basename(path)
    dlg = newdisk_run(s, True, path, [("type", size)], HD)
    dialogs = s.windows(HD)
    send(dlg, ["alt+o"])
    boxes = s.others(HD, dialogs) if dlg else []
    check(dlg and len(dialogs) == 1 and len(boxes) == 1,
          "new hard disk %s: %s MB brings a message over the size dialog" % (name, size))
    if boxes:
        if shotname:
            shot(boxes[0], shotname)
        focus(boxes[0])
        keys("Return")
    check(wait_for(lambda: s.windows(HD) == [dlg]) and not os.path.exists(path),
          "new hard disk %s: after the message the size is asked again, nothing is created" % name)
    if not keep:
        send(dlg, ["alt+c"])
        check(s.gone(HD) and not os.path.exists(path), "new hard disk %s: Cancel creates nothing" % name)
    return dlg


def newdisk_cases(home, rcfile, disks):
    FD, HD = "Create new floppy disk image", "Create new hard disk image"
    set_config(rcfile, {"USE144FD": "true"}, {})
    before = snapshot(rcfile)
    s = Session(home)

    # floppies: the extension chooses the kind; D88 asks for label and type.
    # Each image is written after its dialog has gone: its checks wait for it.
    path = os.path.join(disks, "game.D98")
    ok = newdisk_run(s, False, path, [("type", "VQ7DISK"), "alt+o"], FD, "newdisk_floppy")
    check(ok and s.gone(FD), "new floppy: the dialog %r opens and OK closes it" % FD)
    check(written(path, lambda data: data == d88_header("VQ7DISK", 0x20)),
          "new floppy game.D98: an empty 2HD D88 image labelled VQ7DISK")

    # the label takes 16 characters at most; with 1.44 MB drives on, three types
    path = os.path.join(disks, "label.d88")
    ok = newdisk_run(s, False, path, [("type", "ABCDEFGHIJKLMNOPQ"), "alt+o"], FD, "newdisk_floppy144")
    check(ok and s.gone(FD), "new floppy label.d88: OK closes the dialog")
    check(written(path, lambda data: data == d88_header("ABCDEFGHIJKLMNOP", 0x20)),
          "new floppy label.d88: a 17th label character is refused")

    path = os.path.join(disks, "raw.hd4")
    open_newdisk(s, False)
    check(choose_name(s, False, path), "new floppy raw.hd4: the chooser accepts the name")
    check(written(path, lambda data: data == bytes(1474560)) and not s.windows(FD),
          "new floppy raw.hd4: 1,474,560 zero bytes without a dialog")

    ok = newdisk_run(s, False, os.path.join(disks, "raw2"), ["alt+c"], FD)
    check(ok and s.gone(FD), "new floppy raw2: the D88 filter leads to the floppy dialog; Cancel closes it")
    check(not os.path.exists(os.path.join(disks, "raw2.d88")) and not os.path.exists(os.path.join(disks, "raw2")),
          "new floppy raw2: Cancel creates nothing")

    # hard disks: nhd by the selected filter, thd refusing a size the writer refuses
    path = os.path.join(disks, "work.nhd")
    ok = newdisk_run(s, True, os.path.join(disks, "work"), [("type", "20"), "alt+o"], HD, "newdisk_hard")
    check(ok and s.gone(HD), "new hard disk work: the size dialog %r opens and OK closes it" % HD)
    # 20 MB of 15 x 20 cylinders, 8 heads, 17 sectors of 512 bytes after a 512-byte header
    size = 512 + 20 * 15 * 8 * 17 * 512
    check(written(path, lambda head: head.startswith(b"T98HDDIMAGE.R0\0"), size, 512),
          "new hard disk work.nhd: NHD header and 20 MB of sectors (got %d bytes)" % file_size(path))

    # sizes up to the kind's limit are taken (the geometry table gives the
    # cylinders), one beyond it is refused with a message
    for name, mb, cylinders, heads, sectors in (("a2047.nhd", 2047, 2047 * 15, 8, 17),
                                                ("a8000.nhd", 8000, 8000 * 255 // 126, 16, 63)):
        path = os.path.join(disks, name)
        ok = newdisk_run(s, True, path, [("type", str(mb)), "alt+o"], HD)
        check(ok and s.gone(HD), "new hard disk %s: %d MB closes the dialog" % (name, mb))
        check(written(path, lambda head: head[276:284] == struct.pack("<IHH", cylinders, heads, sectors),
                      512 + cylinders * heads * sectors * 512, 286),
              "new hard disk %s: %d cylinders, %d heads, %d sectors (got %d bytes)" % (name, cylinders, heads,
                                                                                     sectors, file_size(path)))
        if os.path.exists(path):
            os.remove(path)
    refused(s, os.path.join(disks, "a8001.nhd"), "8001", "newdisk_nhd_refused")

    path = os.path.join(disks, "t.thd")
    dlg = refused(s, path, "511", None, keep=True)
    send(dlg, ["ctrl+a", ("type", "256"), "alt+o"])
    check(s.gone(HD), "new hard disk t.thd: 256 MB closes the dialog")
    check(written(path, lambda head: head == struct.pack("<H", 256 * 512 // 33), None, 2),
          "new hard disk t.thd: 3971 cylinders in the header")

    # the size list offers only what the kind takes: for thd it ends with 255
    path = os.path.join(disks, "last.thd")
    ok = newdisk_run(s, True, path, ["alt+Down", "End", "Return", "alt+o"], HD)
    check(ok and s.gone(HD), "new hard disk last.thd: the last size of the list closes the dialog")
    check(written(path, lambda head: head == struct.pack("<H", 255 * 512 // 33), None, 2),
          "new hard disk last.thd: the list ends with 255 MB, the largest suggestion a thd takes")
    if os.path.exists(path):
        os.remove(path)
    # a number followed by other characters is no size
    refused(s, os.path.join(disks, "x.nhd"), "10ab", None)

    path = os.path.join(disks, "h.hdi")
    ok = newdisk_run(s, True, path, ["alt+o"], HD, "newdisk_hdi")
    check(ok and s.gone(HD), "new hard disk h.hdi: the size choice opens and OK closes it")
    check(written(path, lambda head: True, 4096 + 153 * 4 * 33 * 256, 0),
          "new hard disk h.hdi: the 5 MB SASI geometry (got %d bytes)" % file_size(path))

    path = os.path.join(disks, "c.hdn")
    ok = newdisk_run(s, True, path, [("type", "3"), "alt+c"], HD, "newdisk_hdn")
    check(ok and s.gone(HD) and not os.path.exists(path), "new hard disk c.hdn: Cancel creates nothing")

    check(s.quit() == 0, "new disks: the program ends")
    check(snapshot(rcfile)[0] == before[0], "new disks: the configuration file is untouched")

    # a write that fails part way: the partial file goes and a message box says so
    s = Session(home, filelimit=2 * 1024 * 1024)
    path = os.path.join(disks, "big.nhd")
    dlg = newdisk_run(s, True, path, [("type", "20"), "alt+o"], HD)
    boxes = s.others(HD, [dlg]) if dlg else []
    box = boxes[0] if boxes else None
    if check(box is not None, "new hard disk big.nhd beyond the file-size limit: a message box appears"):
        shot(box, "newdisk_failed")
        focus(box)
        keys("Return")
    check(not os.path.exists(path), "new hard disk big.nhd: no partial file is left")
    check(s.quit() == 0, "failed new disk: the program ends")


def main():
    os.makedirs(SHOTS, exist_ok=True)

    def body(tmp):
        home = os.path.join(tmp, "home")
        share = os.path.join(tmp, "share")
        disks = os.path.join(tmp, "disks")
        for d in (home, share, disks):
            os.mkdir(d)
        rcfile = first_start(home)
        if check(os.path.exists(rcfile), "the configuration file is written"):
            hostdrv_cases(home, rcfile, share, os.path.join(tmp, "share2"))
            newdisk_cases(home, rcfile, disks)
    return run_checks("vq7guistor.", body)


if __name__ == "__main__":
    sys.exit(main())
