"""Helpers of the window tests: starting the program with its own home
folder, finding its windows, driving the menu bar and dialogs with xdotool,
and reading the configuration file it writes.

On a loaded machine the program answers late, so no step relies on a fixed
pause: each waits for what it needs (a window shown or gone, the keyboard
focus, a file written, a picture drawn) up to a generous deadline, and goes
on as soon as that holds."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# The failed checks of the running script.
failures = []

# Where the tests' files go: in memory where the machine has it, as a file
# the program creates there never waits behind another process's heavy disk
# writes (on a disk that wait can last half a minute).
SCRATCH = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None

# How long a step may take on a loaded machine before it counts as failed;
# a step that holds sooner goes on at once.
DEADLINE = 120


def check(cond, what):
    print(("ok: " if cond else "FAILED: ") + what, flush=True)
    if not cond:
        failures.append(what)
    return cond


def run_checks(prefix, body):
    """Calls body with a fresh temporary folder, removed afterwards; the
    script's exit status: 1 when a check failed."""
    tmp = tempfile.mkdtemp(prefix=prefix, dir=SCRATCH)
    try:
        body(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


def wait_for(cond, timeout=DEADLINE, interval=0.2):
    """The first true value of cond() within timeout seconds, else its last value."""
    end = time.monotonic() + timeout
    while True:
        value = cond()
        if value or time.monotonic() >= end:
            return value
        time.sleep(interval)


def environment(home, audio=None):
    env = dict(os.environ)
    env.pop("XDG_CONFIG_HOME", None)
    env["HOME"] = home
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    if audio:
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = audio
        env["SDL_DISKAUDIODELAY"] = "20"
    else:
        env["SDL_AUDIODRIVER"] = "dummy"
    return env


def xdotool(*args):
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=60)


def windows(pid, name=""):
    """The visible windows of the process whose titles match name (a regex)."""
    return xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name).stdout.split()


def find_window(pid, name="Vornhallowmarsh", timeout=DEADLINE, proc=None):
    """A visible window of the process whose title matches name; None when
    none appears in time, or as soon as proc has ended."""
    def found():
        ids = windows(pid, name)
        return ids[0] if ids else (proc is not None and proc.poll() is not None)
    wid = wait_for(found, timeout)
    return wid if isinstance(wid, str) else None


def wait_gone(pid, name, timeout=DEADLINE):
    """True once no visible window of the process has a title matching name."""
    return wait_for(lambda: not windows(pid, name), timeout)


def window_name(wid):
    return xdotool("getwindowname", wid).stdout.rstrip("\n")


def window_pid(wid):
    return xdotool("getwindowpid", wid).stdout.strip()


def geometry(wid):
    """(x, y, width, height) of a window, its position on the screen."""
    out = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True, timeout=60).stdout
    found = [re.search(label + r": +(-?\d+)", out) for label in
             ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(int(m.group(1)) for m in found) if all(found) else None


def size(wid):
    """(width, height) of a window."""
    g = geometry(wid)
    return g[2:] if g else None


def wait_exit(proc, timeout=DEADLINE):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def kill(proc):
    proc.kill()
    proc.wait()


def launch(args, env, what, **popen):
    """Starts the program and waits for its main window: (process, window);
    the window None, with the process ended and the check failed, when it
    does not appear."""
    proc = subprocess.Popen(args, env=env, **popen)
    wid = find_window(proc.pid, proc=proc)
    if not check(wid is not None, what):
        if proc.poll() is not None:
            print("the program ended with status %d before its window appeared" % proc.returncode)
        kill(proc)
        return proc, None
    return proc, wid


def catches(proc, signo):
    """Whether the running process has its own handler for the signal."""
    try:
        with open("/proc/%d/status" % proc.pid, encoding="utf-8") as f:
            mask = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
    except (OSError, StopIteration):
        return False
    return bool(mask >> (signo - 1) & 1)


def terminate(proc, timeout=DEADLINE):
    """SIGTERM once the program handles it: it shows its window before it
    sets up its handler, and a SIGTERM before that would end it at once."""
    wait_for(lambda: catches(proc, signal.SIGTERM) or proc.poll() is not None, timeout)
    proc.send_signal(signal.SIGTERM)


def ended(proc, timeout=DEADLINE):
    """The exit status once the program ends within timeout; None, with the
    program killed, when it does not."""
    rc = wait_exit(proc, timeout)
    if rc is None:
        kill(proc)
    return rc


def focused():
    return xdotool("getwindowfocus").stdout.strip()


def focus(wid, timeout=DEADLINE):
    """Gives the window the keyboard (there is no window manager to do it);
    True once it has it."""
    def given():
        xdotool("mousemove", "--window", wid, "1", "1")
        xdotool("windowfocus", "--sync", wid)
        return focused() == wid
    return wait_for(given, timeout, interval=0.5)


def message_text(wid, timeout=DEADLINE):
    """The text of a message box: its label, which takes the keyboard from
    the buttons with shift+Tab and is then selected whole, read back from
    the primary selection; "" when it cannot be had."""
    def taken():
        keys("shift+Tab", window=wid)
        return subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True, text=True,
                              timeout=60).stdout
    return wait_for(taken, timeout, interval=0.5)


def keys(*steps, window=None, delay=0.15):
    """Key presses, and ("type", text[, delay in ms]) typed, one after
    another; with window, each once that window has the keyboard, else to
    whatever has it (an open menu takes them all)."""
    for step in steps:
        if window is not None and focused() != window:
            focus(window)
        if isinstance(step, tuple):
            xdotool("type", "--delay", str(step[2] if len(step) > 2 else 5), step[1])
        else:
            xdotool("key", step)
        time.sleep(delay)


def answer(proc, title, key):
    """Finds the message box titled title and answers it with key."""
    wid = find_window(proc.pid, "^%s$" % title)
    if wid is None:
        return False
    keys(key, window=wid)
    return wait_gone(proc.pid, "^%s$" % title)


def read_config(path, section):
    """Keys and values of one section of the configuration file."""
    items = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.fullmatch(r"\[(.*)\]", line)
            if m:
                current = m.group(1)
                continue
            if current == section and "=" in line:
                key, value = line.split("=", 1)
                items[key.strip()] = value.strip()
    return items


def config_changes(before, after):
    """Keys whose values differ, with (old, new)."""
    keys_ = set(before) | set(after)
    return {k: (before.get(k), after.get(k)) for k in keys_ if before.get(k) != after.get(k)}


# The menu bar, each menu's items in order (separators left out); None
# stands for a submenu.
MENUS = [
    ("Emulate", ["reset", "configure", None, "exit"]),
    ("Stat", []),
    ("FDD", None),
    ("HardDisk", [None, None, None, "ideopt"]),
    ("Screen", ["fullscreen", "windowmode", "normal", "leftrotate", "rightrotate", "dispvsync",
                "realpalettes", "nowait", "autoframe", "fullframe", "1/2 frame", "1/3 frame",
                "1/4 frame", None, None, "screenopt"]),
    ("Device", [None, None, None, None, "mousemode", "serialopt", "midiopt", "midipanic",
                "soundopt", "networkopt", "wabopt", "pciopt", "hostdrvopt"]),
    ("Other", ["bmpsave", "hf_enable", "s98logging", "calendar", "clockdisp", "framedisp",
               "joyreverse", "joyrapid", "mouserapid", "itfwork", "fastmemchk", "en_dbss",
               "toolwindow", "keydisplay", "softkeyboard", "about"]),
]


def menu_path(action, pci=True):
    """(menu index, number of Down presses) that select action."""
    for index, (_, items) in enumerate(MENUS):
        if not items or action not in items:
            continue
        downs = 0
        for item in items:
            if item == "pciopt" and not pci:
                continue
            downs += 1
            if item == action:
                return index, downs
    raise KeyError(action)


def popups(pid):
    """The open menus of the process: its visible windows titled with its
    program name."""
    with open("/proc/%s/comm" % pid, encoding="utf-8") as f:
        name = f.read().strip()
    return windows(pid, "^%s$" % re.escape(name))


def open_menu(wid, menu=0, timeout=DEADLINE):
    """Opens the menu bar's menu number menu: the first by a click, then
    Right presses. True once the first menu is open; a click that does not
    open it (its release taken for a second click) is tried again."""
    pid = window_pid(wid)
    # a menu still closing would be taken for the new one
    wait_for(lambda: not popups(pid), timeout)
    for _ in range(3):
        xdotool("mousemove", "--window", wid, "20", "8", "click", "1")
        if wait_for(lambda: popups(pid), timeout):
            keys(*(["Right"] * menu))
            return True
    return False


def open_submenu(wid, timeout=DEADLINE):
    """Right on a menu item with a submenu; True once the submenu is open
    beside its menu (keys sent before land in the parent menu)."""
    pid = window_pid(wid)
    keys("Right")
    return wait_for(lambda: len(popups(pid)) >= 2, timeout)


def handled(wid, timeout=DEADLINE):
    """Opens and closes the first menu of the main window: once it has shown,
    the program has handled every event sent before (such as the move of
    one of its windows, which it keeps only as it handles the event)."""
    if open_menu(wid, 0, timeout):
        keys("Escape")
    return wait_for(lambda: not popups(window_pid(wid)), timeout)


def activate_menu(wid, action, pci=True):
    """Opens the menu holding action from the menu bar and activates it."""
    menu, downs = menu_path(action, pci)
    open_menu(wid, menu)
    keys(*(["Down"] * downs + ["Return"]))


def screenshot(wid, path):
    subprocess.run(["import", "-window", wid, path], check=True, timeout=180)


def pixels(wid, path, crop=None):
    """The window, or the part of it that crop ("WxH+X+Y") names, as
    (width, height, RGB bytes)."""
    screenshot(wid, path)
    cut = ["-crop", crop, "+repage"] if crop else []
    ppm = subprocess.run(["convert", path] + cut + ["-depth", "8", "ppm:-"], capture_output=True,
                         check=True, timeout=60).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    return int(m.group(1)), int(m.group(2)), ppm[m.end():]


def written(path, good, size=None, head=None, timeout=DEADLINE):
    """Whether the file comes to be there, of size bytes when size is given,
    with good(its first head bytes, or all of it) true."""
    def done():
        try:
            if size is not None and os.path.getsize(path) != size:
                return False
            with open(path, "rb") as f:
                return good(f.read() if head is None else f.read(head))
        except OSError:
            return False
    return wait_for(done, timeout)
