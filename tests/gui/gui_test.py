#!/usr/bin/env python3
"""The real program in an X server: command-line errors, first start with an
empty home folder, the window and its picture, a key reaching the guest,
host sound through SDL's disk driver, the configuration file, the font
bitmap made from the host TrueType font and the text drawn with it.

Run inside an X server (xvfb-run -a). Arguments: the program, the boot
sector of the key test (1024 bytes), the IPA Gothic TrueType font."""

import os
import re
import stat
import struct
import subprocess
import sys

from guilib import (check, ended, environment, keys, launch, open_menu, pixels, run_checks, size,
                    terminate, wait_for, window_name, xdotool)

PROGRAM, BOOTSECTOR, FONT = sys.argv[1], sys.argv[2], sys.argv[3]
APP = os.path.basename(PROGRAM)
TITLE = "Vornhallowmarsh zel + IA32" if APP == "xvq71zel" else "Vornhallowmarsh zel"
SECTION = "[Vornhallowmarzel_IA32]" if APP == "xvq71zel" else "[Vornhallowmarzel]"

def run(args, env, timeout=60):
    return subprocess.run([PROGRAM] + args, env=env, capture_output=True, text=True, timeout=timeout)


def drawing_area(wid):
    """The drawing area fills the window below the menu bar."""
    w, h = size(wid)
    return w, h, h - 400


def framed(wid):
    """Whether the window is the 640 x 400 drawing area below a menu bar."""
    w, h, menu = drawing_area(wid)
    return w == 640 and 10 <= menu <= 60


def screenshot(wid, path, top):
    """The 640 x 400 picture below the menu bar."""
    return pixels(wid, path, "640x400+0+%d" % top)


def lit(pixels, w, x0, y0, x1, y1):
    """Pixels in the box that are not black."""
    n = 0
    for y in range(y0, y1):
        row = pixels[(y * w + x0) * 3:(y * w + x1) * 3]
        n += sum(1 for i in range(0, len(row), 3) if row[i] or row[i + 1] or row[i + 2])
    return n


def d88_2hd(boot):
    """A 2HD image whose first sector is the boot sector; one cylinder."""
    image = bytearray(688)
    image[27] = 0x20
    for track in range(2):
        struct.pack_into("<I", image, 32 + 4 * track, len(image))
        for r in range(1, 9):
            data = boot if (track == 0 and r == 1) else bytes(1024)
            head = struct.pack("<BBBBHBBB5xH", 0, track, r, 3, 8, 0, 0, 0, 1024)
            image += head + data
    struct.pack_into("<I", image, 28, len(image))
    return bytes(image)


def command_line(tmp):
    env = environment(os.path.join(tmp, "cmdhome"))
    r = run(["-h"], env)
    check(r.returncode == 1 and r.stderr.startswith("Usage: ") and "--timidity-config" in r.stderr,
          "-h prints the usage text and ends with status 1")
    missing = os.path.join(tmp, "missing.cfg")
    r = run(["-c", missing], env)
    check(r.returncode == 1 and r.stderr == "Can't access %s.\n" % missing,
          "-c with a missing file: message and status 1")
    r = run(["-C", tmp], env)
    check(r.returncode == 1 and r.stderr == "%s.isn't regular file.\n" % tmp,
          "-C with a folder: message and status 1")
    noenv = dict(env)
    noenv.pop("HOME")
    r = subprocess.run([PROGRAM], env=noenv, capture_output=True, text=True, timeout=60)
    check(r.returncode == 1 and r.stderr.endswith("$XDG_CONFIG_HOME or $HOME isn't defined.\n"),
          "neither XDG_CONFIG_HOME nor HOME: message and status 1")
    longhome = dict(env)
    longhome["HOME"] = "/" + "h" * 5000
    r = subprocess.run([PROGRAM], env=longhome, capture_output=True, text=True, timeout=60)
    check(r.returncode == 1 and r.stderr.endswith("path too long.\n"),
          "a configuration path too long for its buffer is refused")


def first_start(tmp):
    """Empty home folder: folders made, window shown, SIGTERM ends in order."""
    home = os.path.join(tmp, "ホーム")      # folder names keep their bytes
    os.mkdir(home)
    conf = os.path.join(home, ".config", APP)
    proc, wid = launch([PROGRAM], environment(home), "the main window appears")
    if wid is None:
        return home
    check(window_name(wid) == TITLE, "window title is %r" % TITLE)
    for folder in (conf, os.path.join(conf, "sav")):
        mode = os.stat(folder).st_mode if os.path.isdir(folder) else 0
        check(stat.S_ISDIR(mode) and stat.S_IMODE(mode) == 0o700, "%s made with mode 0700" % folder)
    wait_for(lambda: framed(wid))
    w, h, menu = drawing_area(wid)
    check(w == 640 and 10 <= menu <= 60, "window of 640 x 400 below a menu bar (got %d x %d)" % (w, h))
    terminate(proc)
    rc = ended(proc)
    check(rc == 0, "SIGTERM ends the program with status 0 (got %r)" % rc)
    rcfile = os.path.join(conf, APP + "rc")
    text = open(rcfile, encoding="utf-8").read() if os.path.exists(rcfile) else ""
    lines = text.split("\n")
    check(lines[0] == SECTION, "configuration file begins with %s" % SECTION)
    # the further sections (such as "[VQ7 hostdrv]") follow the main one
    check(all(re.fullmatch(r"[A-Za-z0-9_]+ = .*|\[[^\]]+\]", l) for l in lines[1:] if l),
          "every further line is 'key = value' or a section title")
    check("SampleHz = " in text and "keyboard = 106" in text and "sounddrv = SDL" in text,
          "main-section keys are written")
    check(not os.path.exists(rcfile + ".new"), "no temporary file is left")
    return home


def font_bitmap(conf):
    path = os.path.join(conf, "font.tmp")
    if not check(os.path.exists(path), "font.tmp is made from default.ttf"):
        return
    data = open(path, "rb").read()
    check(len(data) == 62 + 524288, "font.tmp holds headers and 524288 bytes of rows")
    header = struct.pack("<2sIIIIiiHHIIiiII", b"BM", 0, 0, 62, 40, 2048, 2048, 1, 1, 0, 524288,
                         0, 0, 2, 2) + bytes([0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0])
    check(data[:62] == header, "font.tmp has the exact BMP header and palette")
    rows = data[62:]

    def cell(col, toprow, height):
        return [rows[(2047 - y) * 256 + col] for y in range(toprow, toprow + height)]

    def kanji(code):
        f, s = code >> 8, code & 0xFF
        return cell((f - 0x20) * 2, s * 16, 16) + cell((f - 0x20) * 2 + 1, s * 16, 16)

    check(any(b != 0xFF for b in cell(0x41, 0, 16)), "the letter A is drawn from the host font")
    # the built-in font stands in with one "?" for every kanji
    check(kanji(0x3441) != kanji(0x3442), "font.tmp is drawn again from default.ttf added later")
    check(any(b != 0xFF for b in kanji(0x4F53)), "cell 4F53h is drawn")
    check(all(b == 0xFF for b in kanji(0x4F54)), "cell 4F54h stays blank")
    check(all(b == 0xFF for b in kanji(0x7421)), "row 74h stays blank")
    check(all(b == 0xFF for b in cell((0x2B - 0x20) * 2 + 1, 0x21 * 16, 16)),
          "the right half of cell 2B21h stays blank")


def key_and_sound(tmp, home):
    """Boots the key test disk: its text shows, drawn from the TrueType font
    added since the first start, the beeper reaches the host stream, a typed
    key is echoed and the A key powers the machine off."""
    conf = os.path.join(home, ".config", APP)
    # font.tmp of the first start was drawn without a TrueType font: the font
    # added now must be used without deleting it by hand
    drawn_without = os.path.exists(os.path.join(conf, "font.tmp"))
    os.symlink(FONT, os.path.join(conf, "default.ttf"))
    disk = os.path.join(tmp, "キー.d88")
    with open(BOOTSECTOR, "rb") as f:
        boot = f.read()
    with open(disk, "wb") as f:
        f.write(d88_2hd(boot))
    audio = os.path.join(tmp, "audio.raw")
    proc, wid = launch([PROGRAM, disk], environment(home, audio), "the main window appears with a disk")
    if wid is None:
        return
    wait_for(lambda: framed(wid))
    _, _, top = drawing_area(wid)
    caption = TITLE + "  FDD1:キー.d88"
    check(wait_for(lambda: window_name(wid) == caption), "the caption names the inserted image")

    # the prompt of the boot sector appears in the first text row
    picture = None

    def prompt():
        nonlocal picture
        picture = screenshot(wid, os.path.join(tmp, "boot.png"), top)
        w, h, px = picture
        return lit(px, w, 0, 0, 40, 16) and lit(px, w, 0, 32, 8 * 13, 48)
    check(wait_for(prompt, interval=1), "the guest's text is on the screen")
    glyph_rows(picture[2], picture[0])

    def sound():
        data = open(audio, "rb").read() if os.path.exists(audio) else b""
        return len(data) > 0 and any(data)
    check(wait_for(sound), "the beeper's samples reach the host output")

    _, _, before = screenshot(wid, os.path.join(tmp, "before.png"), top)
    xdotool("key", "--window", wid, "b")
    def echoed():
        w, h, after = screenshot(wid, os.path.join(tmp, "after.png"), top)
        return sum(1 for i in range(0, 16 * 640 * 3) if after[16 * 640 * 3 + i] != before[16 * 640 * 3 + i])
    check(wait_for(echoed, interval=0.5), "a typed key reaches the guest and is echoed")

    xdotool("key", "--window", wid, "a")
    rc = ended(proc)
    check(rc == 0, "the A key makes the guest power off; status 0 (got %r)" % rc)
    check(drawn_without, "the first start made font.tmp without a TrueType font")
    font_bitmap(conf)


def ink_rows(pixels, w, x0, y0):
    """Rows of the 8 x 16 text cell at (x0, y0) that hold lit pixels."""
    return [y for y in range(16) if lit(pixels, w, x0, y0 + y, x0 + 8, y0 + y + 1)]


def glyph_rows(px, w):
    """The boot sector's "Rights. A-B_C" in the third text row, drawn with the
    font.tmp made from IPA Gothic: letters on one baseline, g below it, the
    marks in place."""
    text = "Rights. A-B_C"
    rows = {c: ink_rows(px, w, 8 * i, 2 * 16) for i, c in enumerate(text) if c != " "}
    if not check(all(rows.values()), "every glyph of %r is on the screen" % text):
        return
    base = rows["R"][-1]
    check(all(rows[c][-1] == base for c in "RihtsABC"),
          "R, i, h, t, s, A, B and C end on one baseline (%s)" % {c: rows[c][-1] for c in "RihtsABC"})
    xtop = rows["s"][0]
    check(rows["g"][0] == xtop and rows["g"][-1] >= base + 2,
          "g starts at the x-height of s and descends below the baseline (%s)" % rows["g"])
    check(base <= rows["."][-1] <= base + 1 and rows["."][0] > xtop,
          "the full stop sits on the baseline (%s)" % rows["."])
    check(len(rows["-"]) == 1 and xtop <= rows["-"][0] < base,
          "the hyphen is one bar inside the x-height (%s)" % rows["-"])
    check(rows["_"][0] > base, "the underscore is visible below the baseline (%s)" % rows["_"])


def menu_exit(home):
    """With the caption's speed shown the machine runs at its clock; a menu
    toggle reaches the configuration; Emulate > Exit ends the program in order."""
    rcfile = os.path.join(home, ".config", APP, APP + "rc")
    text = open(rcfile, encoding="utf-8").read()
    clock = int(re.search(r"^clk_base = (\d+)$", text, re.M).group(1)) * \
        int(re.search(r"^clk_mult = (\d+)$", text, re.M).group(1))
    with open(rcfile, "w", encoding="utf-8") as f:
        text = re.sub(r"^DspClock = \d+$", "DspClock = 1", text, flags=re.M)
        text = re.sub(r"^DispSync = \w+$", "DispSync = false", text, flags=re.M)
        f.write(re.sub(r"^F11_KEY_ = \d+$", "F11_KEY_ = 2", text, flags=re.M))
    # what saves killed halfway left beside the resume file and a slot
    sav = os.path.join(home, ".config", APP, "sav")
    leftovers = [os.path.join(sav, APP + ext + ".saving") for ext in (".sav", ".s07")]
    for path in leftovers:
        with open(path, "wb") as f:
            f.write(b"Vornhallowmarsh\0")
    proc, wid = launch([PROGRAM], environment(home), "the main window appears again")
    if wid is None:
        return
    check(wait_for(lambda: not any(os.path.exists(p) for p in leftovers)),
          "the start removes what killed saves of the state files left")
    mhz = None

    def at_clock():
        nonlocal mhz
        m = re.search(r" - +(\d+)\.(\d{3})MHz$", window_name(wid))
        if m:
            mhz = int(m.group(1)) * 1000 + int(m.group(2))
        return mhz is not None and abs(mhz - clock / 1000) <= clock / 1000 * 0.1
    # a loaded host can hold the machine back for a while: the speed it reaches counts
    check(wait_for(at_clock, interval=1),
          "the caption shows the machine at its clock of %.3f MHz (got %s kHz)" % (clock / 1e6, mhz))

    # F11 set to switch screens: the window fills the screen and comes back
    window = size(wid)
    xdotool("key", "--window", wid, "F11")
    check(wait_for(lambda: size(wid) == (1280, 1024)), "F11 switches to full screen (got %s)" % (size(wid),))
    xdotool("key", "--window", wid, "F11")
    check(wait_for(lambda: size(wid) == window), "F11 again returns to the window (got %s)" % (size(wid),))
    # Screen (the fifth menu) > Disp Vsync, its sixth item: a toggle kept on exit
    open_menu(wid, 4)
    keys(*(["Down"] * 6 + ["Return"]), delay=0.2)
    # open "Emulate" (the first menu) and pick its last item, "Exit"
    open_menu(wid)
    keys("Up", "Return")
    rc = ended(proc)
    check(rc == 0, "Exit from the menu ends the program with status 0 (got %r)" % rc)
    if rc is None:
        return
    check(re.search(r"^DispSync = true$", open(rcfile, encoding="utf-8").read(), re.M) is not None,
          "Disp Vsync turned on from the menu is saved on exit")


def main():
    if not check(os.path.exists(FONT), "the IPA Gothic font %s is installed" % FONT):
        return 1

    def body(tmp):
        command_line(tmp)
        home = first_start(tmp)
        key_and_sound(tmp, home)
        menu_exit(home)
    return run_checks("vq7gui.", body)


if __name__ == "__main__":
    sys.exit(main())
