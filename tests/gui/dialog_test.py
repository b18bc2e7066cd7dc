#!/usr/bin/env python3
"""The settings dialogs in the real program: each is opened from its menu
item, shows its title and the stored settings, and OK writes exactly the
configuration keys of the controls changed while Cancel writes nothing.

Controls are driven from the keyboard (Tab order, arrows, space), so a
changed value is the neighbour of the stored one in its list or slider:
that it lands in the file shows both what the dialog showed when it opened
and which key its control writes. Each group of dialogs runs in one start
of the program; the configuration file is compared before and after.

Run inside an X server (xvfb-run -a). Argument: the program. With VQ7_GUI_SHOTS set to
a folder, each dialog is saved there as a PNG just before it is closed."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guilib import (activate_menu, check, config_changes, environment, find_window, focus,  # noqa: E402
                    keys, kill, read_config, run_checks, screenshot, terminate, wait_exit, wait_gone,
                    window_name, xdotool)

PROGRAM = sys.argv[1]
APP = os.path.basename(PROGRAM)
IA32 = APP == "xvq71zel"
SECTION = "Vornhallowmarzel_IA32" if IA32 else "Vornhallowmarzel"
SHOTS = os.environ.get("VQ7_GUI_SHOTS")

def tab(n=1):
    return ["Tab"] * n


def back(n):
    return ["shift+Tab"] * n


class Session:
    """One start of the program with the given configuration edits."""

    first = None    # the file of the first start; every session starts from it

    def __init__(self, home, edits):
        self.rcfile = os.path.join(home, ".config", APP, APP + "rc")
        if Session.first is None:
            Session.first = open(self.rcfile, encoding="utf-8").read()
        text = Session.first
        for key, value in edits.items():
            text, n = re.subn(r"^%s = .*$" % re.escape(key), "%s = %s" % (key, value), text, flags=re.M)
            if n == 0:
                # a key written back only when present: put it under the title
                text = text.replace("[%s]\n" % SECTION, "[%s]\n%s = %s\n" % (SECTION, key, value), 1)
        with open(self.rcfile, "w", encoding="utf-8") as f:
            f.write(text)
        self.before = read_config(self.rcfile, SECTION)
        self.mtime = os.stat(self.rcfile).st_mtime_ns
        self.proc = subprocess.Popen([PROGRAM], env=environment(home), stderr=subprocess.DEVNULL)
        self.main = find_window(self.proc.pid, proc=self.proc)

    def dialog(self, action, title, sequence, shot=None):
        """Opens the dialog of action, sends the key sequence (strings are
        keys, callables are called with the dialog's window) and checks that
        it closed."""
        activate_menu(self.main, action, pci=IA32)
        wid = find_window(self.proc.pid, "^%s$" % re.escape(title))
        if not check(wid is not None and window_name(wid) == title,
                     "%s opens the window titled %r" % (action, title)):
            return False
        focus(wid)
        shots = 0
        for step in sequence:
            if callable(step):
                step(wid)
            else:
                if step == "shot":
                    if SHOTS:
                        shots += 1
                        screenshot(wid, os.path.join(SHOTS, "%s-%s-%d.png" % (APP, shot or action, shots)))
                    continue
                keys(step, window=wid)
        gone = wait_gone(self.proc.pid, "^%s$" % re.escape(title))
        return check(gone, "%s closes with its last key" % title)

    def finish(self):
        """Ends the program; the keys that changed in its configuration file."""
        terminate(self.proc)
        rc = wait_exit(self.proc)
        if not check(rc == 0, "the program ends with status 0 (got %r)" % rc):
            kill(self.proc)
        return config_changes(self.before, read_config(self.rcfile, SECTION))

    def rewritten(self):
        return os.stat(self.rcfile).st_mtime_ns != self.mtime


def expect(changes, table, what):
    """The file changed in exactly the keys of the table, to its values."""
    want = {key: (old, new) for key, old, new in table}
    check(changes == want, "%s: changed keys %s, expected %s" % (what, sorted(changes.items()),
                                                                    sorted(want.items())))


def first_start(home):
    os.makedirs(home)
    proc = subprocess.Popen([PROGRAM], env=environment(home), stderr=subprocess.DEVNULL)
    check(find_window(proc.pid, proc=proc) is not None, "the main window appears")
    terminate(proc)
    check(wait_exit(proc) == 0, "the first start writes the configuration file")


def click(x, y):
    """A click at a point of the dialog (for controls that take no focus)."""
    def step(wid):
        xdotool("mousemove", "--window", wid, str(x), str(y), "click", "1")
        time.sleep(0.3)
    return step


def typed(text):
    """Text typed into the entry that has the focus, replacing its text."""
    def step(wid):
        keys("ctrl+a", window=wid)
        keys(("type", text, 50), window=wid, delay=0.3)
    return step


def about_calendar(home):
    s = Session(home, {"calendar": "false"})
    s.dialog("about", "About Vornhallowmarsh zel", ["shot", "Return"])
    # focus starts on OK, then Cancel; the radio buttons take none
    s.dialog("calendar", "Calendar", [click(20, 14), "shot", "Tab", "space"], "calendar-cancel")
    s.dialog("calendar", "Calendar", [click(20, 14), "space"])
    expect(s.finish(), [("calendar", "false", "true")], "About, Calendar")


def configure(home):
    # a multiplier not in the list is shown as 4
    s = Session(home, {"clk_mult": "7", "SampleHz": "22050", "Latencys": "150", "e_resume": "false",
                       "SYSIOMSK": "ff00", "pc_model": "VX", "clk_base": "2457600"})
    # focus order: base clock, multiplier, [type], OK, Cancel, model, 16-bit I/O, rate, buffer, resume
    cpu = 2 if IA32 else 0
    to_cancel = tab(cpu + 2)
    s.dialog("configure", "Configure",
             ["Tab", "Up", "Tab", "Tab", "Down"] + to_cancel + ["space"], "configure-cancel")
    seq = (["Tab", "Up",                      # 2.4576MHz -> 1.9968MHz
            "Tab", "Tab", "Down"]             # 4 -> 5
           + tab(cpu + 3) + ["Left",          # PC-9801VX -> PC-9801VM
                             "Tab", "space",  # 16-bit I/O off
                             "Tab", "Tab", "Down",       # 22050 -> 44100
                             "Tab", "ctrl+a", "5",       # buffer 5 ms, raised to 20
                             "Tab", "space",             # resume on
                             "shot"]
           + ["shift+Tab"] * 7 + ["space"])  # back to OK
    s.dialog("configure", "Configure", seq)
    expect(s.finish(), [("clk_base", "2457600", "1996800"), ("clk_mult", "7", "5"), ("pc_model", "VX", "VM"),
                        ("SYSIOMSK", "ff00", "0"), ("SampleHz", "22050", "44100"), ("Latencys", "150", "20"),
                        ("e_resume", "false", "true")], "Configure")


def pci(home):
    s = Session(home, {})
    # tab, Enabled, PCMC entry and button, BIOS32, OK, Cancel
    s.dialog("pciopt", "PCI option", tab(5) + ["space"])
    s.finish()
    check(not s.rewritten(), "PCI: OK without a change flags nothing")
    s = Session(home, {})
    s.dialog("pciopt", "PCI option", ["Tab", "space", "Tab", "Tab", "Down", "Tab", "space", "shot", "Tab",
                                      "space"])
    changes = s.finish()
    check(s.rewritten() and changes == {}, "PCI: OK with changes flags the machine settings, which have no keys "
                                           "(%s)" % changes)


def screen(home):
    s = Session(home, {"LCD_MODE": "0", "skipline": "false", "skplight": "100", "uPD72020": "false",
                       "GRCG_EGC": "2", "color16b": "true", "VRAMwait": "01 01 06 01 08 01", "RPal_tim": "20"})
    # tab, LCD, skipline, Ratio, OK, Cancel
    s.dialog("screenopt", "Screen option", ["Tab", "Tab", "space", "Tab", "Right", "Tab", "Tab", "space"],
             "screen-cancel")
    pegc = 1 if IA32 else 0
    # sliders take ctrl+Page_Down themselves: pages are changed from the tab
    seq = (["Tab", "space",                 # LCD on; Reverse becomes usable
            "Tab", "Tab", "Tab", "Right",   # Ratio 100 -> 101
            "shot"] + back(4) + ["Right",
            "Tab", "Right",                 # uPD7220 -> uPD72020
            "Tab", "Right"]                 # GRCG+ -> EGC
           + tab(1 + pegc) + ["space",      # 16 colours off
                              "shot"] + back(3 + pegc) + ["Right",
                              "Tab", "Tab", "Left",    # V-RAM 6 -> 5
                              "Tab", "Tab", "Right",   # real palettes -12 -> -11
                              "shot", "Tab", "space"])
    s.dialog("screenopt", "Screen option", seq)
    expect(s.finish(), [("LCD_MODE", "0", "1"), ("skplight", "100", "101"), ("uPD72020", "false", "true"),
                        ("GRCG_EGC", "2", "3"), ("color16b", "true", "false"),
                        ("VRAMwait", "01 01 06 01 08 01", "01 01 05 01 08 01"), ("RPal_tim", "20", "21")],
           "Screen option")


def sound(home):
    s = Session(home, {"volume_A": "64", "SND14vol": "0c 0c 08 06 03 0c", "opt26BRD": "d1", "opt86BRD": "7f",
                       "opt118io": "188", "optwssip": "3", "optsb16d": "3", "optSPBVL": "0", "sounddrv": "SDL"})
    # Mixer: tab, 7 sliders, Default, OK, Cancel
    s.dialog("soundopt", "Sound option", ["Tab", "Right", "Tab", "Left"] + tab(8) + ["space"], "sound-cancel")
    seq = (tab(4) + ["Right"] + back(4)            # Mixer: ADPCM 64 -> 65
           + ["Right", "Tab", "Left", "shot"] + back(1)    # PC-9801-14: left 12 -> 11
           + ["Right"] + tab(2) + ["Down"] + back(2)       # 26: port 0188 -> 0088
           + ["Right"] + tab(3) + ["space"] + back(3)      # 86: interrupt off
           + ["Right"] + tab(2) + ["Down"] + back(2)       # 118: port 0188 -> 0288
           + ["Right"] + tab(4) + ["Down"] + back(4)       # Mate-X PCM: INT0 -> INT1
           + ["Right"] + tab(6) + ["Up"] + back(6)         # SB16: DMA #3 -> DMA #0
           + ["Right"] + tab(9) + ["Right", "shot"] + back(9)  # SPB: level 0 -> 1
           + ["Right", "Right", "Tab", "Up",               # JoyPad (shown only); Driver: SDL -> None
              "shot", "Tab", "space"])
    s.dialog("soundopt", "Sound option", seq)
    expect(s.finish(), [("volume_A", "64", "65"), ("SND14vol", "0c 0c 08 06 03 0c", "0b 0c 08 06 03 0c"),
                        ("opt26BRD", "d1", "c1"), ("opt86BRD", "7f", "6f"), ("opt118io", "188", "288"),
                        ("optwssip", "3", "5"), ("optsb16d", "3", "0"), ("optSPBVL", "0", "1"),
                        ("sounddrv", "SDL", "nosound")], "Sound option")

    # JoyPad: "Use JoyPad-1" shows the stored setting, nothing on the page can be changed while the
    # program runs, and OK keeps every joypad key
    s = Session(home, {"Joystick": "true", "Joy1_dev": "2", "Joy1amap": "01 00", "Joy1bmap": "00 01 02 03",
                       "sounddrv": "SDL"})
    s.dialog("soundopt", "Sound option", ["Right"] * 8 + ["shot", "Right", "Tab", "Tab", "space"], "sound-joypad")
    changes = s.finish()
    check(changes == {} and not s.rewritten(), "Sound option, JoyPad: OK keeps the joypad keys and flags nothing "
                                               "(changed %s)" % sorted(changes.items()))


def wab(home):
    s = Session(home, {"WAB_ANSW": "0", "USE_CLGD": "false", "CLGDTYPE": "91", "CLGDFCUR": "false"})
    s.dialog("wabopt", "Window Accelerator board option", ["Tab", "space", "Tab", "Tab", "space"], "wab-cancel")
    s.dialog("wabopt", "Window Accelerator board option",
             ["Tab", "space",                      # analog switch on
              "ctrl+Page_Down", "space",           # CL-GD54xx on
              "Tab", "Tab", "Down",                # Xe10 built-in (5Bh) -> Cb2 built-in (5Ch)
              "Tab", "space",                      # fake cursor on
              "shot", "Tab", "space"])
    expect(s.finish(), [("WAB_ANSW", "0", "1"), ("USE_CLGD", "false", "true"), ("CLGDTYPE", "91", "92"),
                        ("CLGDFCUR", "false", "true")], "Window Accelerator board option")


def ide(home):
    s = Session(home, {"IDE1TYPE": "1", "IDE2TYPE": "0", "IDE3TYPE": "0", "IDE4TYPE": "2", "IDE_BIOS": "true",
                       "AIDEBIOS": "false", "IDERWAIT": "200000000", "IDEWWAIT": "0"})
    # focus order: primary master, secondary master, primary slave, secondary slave (entry and
    # button each), the two delays, the three checks, OK, Cancel
    s.dialog("ideopt", "IDE Configure", ["Tab", "Down"] + tab(13) + ["space"], "ide-cancel")
    s.dialog("ideopt", "IDE Configure",
             tab(3) + ["Down"]                                 # secondary master None -> HDD
             + tab(6) + ["ctrl+a", "1", "2", "3", "a", "b", "c"]  # write delay "123abc" -> 123
             + ["Tab", "space"]                                # IDE BIOS off
             + ["shot"] + tab(3) + ["space"])
    # the read delay above the limit is corrected when the window opens, even when cancelled
    expect(s.finish(), [("IDERWAIT", "200000000", "100000000"), ("IDE3TYPE", "0", "1"),
                        ("IDEWWAIT", "0", "123"), ("IDE_BIOS", "true", "false")], "IDE Configure")


def network(home):
    s = Session(home, {"VQ7NETPMM": "false", "USELGY98": "false", "LGY98_IO": "4304", "LGY98IRQ": "5"})
    s.dialog("networkopt", "Network option", ["Tab", "space", "Tab", "Tab", "space"], "network-cancel")
    s.dialog("networkopt", "Network option",
             ["Tab", "space", "shift+Tab", "Right",   # power management on; page LGY-98
              "Tab", "space",                         # board on
              "Tab", "Tab", "Up",                     # 10D0 -> 20D0 (the list runs downwards)
              "Tab", "Tab", "Down",                   # INT1 -> INT2
              "shot", "Tab", "space"])
    expect(s.finish(), [("VQ7NETPMM", "false", "true"), ("USELGY98", "false", "true"),
                        ("LGY98_IO", "4304", "8400"), ("LGY98IRQ", "5", "6")], "Network option")


def midi(home):
    edits = {"USEMPU98": "false", "optMPU98": "82", "mpu98map": "abc", "mpu98min": "N/C", "MIDIOUTd": "/dev/midi1",
             "USE_SMPU": "false", "opt_SMPU": "82", "smpuAmap": "midi-out DEVICE", "smpuAmin": "N/C",
             "smpuBmap": "N/C", "smpuBmin": "N/C"}
    s = Session(home, edits)
    # a port assignment matching no name is cleared when the window opens, even when cancelled
    s.dialog("midiopt", "MPU-PC98II", ["Tab", "space", "shot"] + tab(14) + ["space"], "midi-cancel")
    expect(s.finish(), [("mpu98map", "abc", "")], "MPU-PC98II cancelled")
    edits["mpu98map"] = "MORVELLE"
    s = Session(home, edits)
    # tab, Enable, port and interrupt (entry and button each), Default, the device path, the assignments
    # (MIDI-OUT, Module; MIDI-IN cannot be chosen), define file check, "...", OK, Cancel
    s.dialog("midiopt", "MPU-PC98II",
             ["Tab", "space",                    # board on
              "Tab", "Tab", "Tab", "Tab", "Down",  # INT2 (stored 82h) -> INT5
              "Tab", "Tab", typed("/dev/MIDI1"),  # a path differing only in case
              "shot"] + tab(7) + ["space"])
    # the S-MPU's option byte and an assignment spelt in other case stay as they are
    expect(s.finish(), [("USEMPU98", "false", "true"), ("optMPU98", "82", "83"),
                        ("MIDIOUTd", "/dev/midi1", "/dev/MIDI1")], "MPU-PC98II")


def serial(home):
    # memory switches: 7 data bits, speed 1200; PC-9861K channels asynchronous at 9600, Ch.3 on INT 5
    s = Session(home, {"MEMswtch": "48 05 04 08 01 00 00 6e", "pc9861_e": "false", "pc9861_s": "17 04 17",
                       "com1dir": "true", "com1_bps": "19200", "com1para": "62", "com1mmap": "",
                       "com2dir": "true"})
    # PC-9861K page: Enable, then per channel speed, INT and mode (entry and button each), OK, Cancel
    s.dialog("serialopt", "Serial option", ["Right", "Tab", "space"] + tab(14) + ["space"], "serial-cancel")
    # Ch.1: the internal frame's eleven lists (entry and button each) are stepped over, then the
    # external frame (that a memory switch set between resets survives the exit write-back is
    # checked by the machine tests)
    seq = (tab(23) + [typed("/dev/ttyS0"),     # output
                        "Tab", "space",        # Direct off: the host line settings become usable
                        "Tab", "Tab", "Down",  # 19200 -> 38400
                        "shot"] + back(26)
           + ["Right", "Tab", "space",         # PC-9861K on
              "Tab", "Tab", "Down",            # Ch.2 9600 -> 19200: asynchronous code 12 - 8 = 4
              "Tab", "Tab", "Down",            # Ch.2 INT 0 -> 1 (bits 10b)
              "shot"] + back(5)
           + ["Right", "Tab", "Tab", "space",   # Ch.2 Direct off
              "shot"] + tab(9) + ["space"])
    s.dialog("serialopt", "Serial option", seq)
    expect(s.finish(), [("com1mmap", "", "/dev/ttyS0"), ("com1dir", "true", "false"), ("com1_bps", "19200", "38400"),
                        ("pc9861_e", "false", "true"), ("pc9861_s", "17 04 17", "13 06 17"),
                        ("com2dir", "true", "false")], "Serial option")


def main():
    def body(tmp):
        home = os.path.join(tmp, "home")
        first_start(home)
        groups = [about_calendar, configure, screen, sound, wab, ide, network, midi, serial] + ([pci] if IA32 else [])
        only = os.environ.get("VQ7_GUI_ONLY")
        for group in groups:
            if not only or group.__name__ in only.split(","):
                group(home)
    return run_checks("vq7dlg.", body)


if __name__ == "__main__":
    sys.exit(main())
