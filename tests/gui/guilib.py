"""Helpers of the window tests: starting the program with its own home
folder, finding its windows, driving the menu bar and dialogs with xdotool,
and reading the configuration file it writes."""

import os
import re
import shutil
import subprocess
import tempfile
import time

# The failed checks of the running script.
failures = []


def check(cond, what):
    print(("ok: " if cond else "FAILED: ") + what)
    if not cond:
        failures.append(what)
    return cond


def run_checks(prefix, body):
    """Calls body with a fresh temporary folder, removed afterwards; the
    script's exit status: 1 when a check failed."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    try:
        body(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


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
    return subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=30)


def find_window(pid, name="Vornhallowmarsh", timeout=60):
    """A visible window of the process whose title matches name (a regex)."""
    end = time.time() + timeout
    while time.time() < end:
        r = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name)
        ids = r.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    return None


def wait_gone(pid, name, timeout=5):
    """True once no visible window of the process has a title matching name."""
    end = time.time() + timeout
    while time.time() < end:
        r = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name)
        if not r.stdout.split():
            return True
        time.sleep(0.2)
    return False


def window_name(wid):
    return xdotool("getwindowname", wid).stdout.rstrip("\n")


def wait_exit(proc, timeout):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def kill(proc):
    proc.kill()
    proc.wait()


def launch(args, env, what, **popen):
    """Starts the program and waits for its main window: (process, window);
    the window None, with the process killed and the check failed, when it
    does not appear."""
    proc = subprocess.Popen(args, env=env, **popen)
    wid = find_window(proc.pid)
    if not check(wid is not None, what):
        kill(proc)
        return proc, None
    return proc, wid


def ended(proc, timeout):
    """The exit status once the program ends within timeout; None, with the
    program killed, when it does not."""
    rc = wait_exit(proc, timeout)
    if rc is None:
        kill(proc)
    return rc


def keys(*names, delay=0.15):
    """Key presses sent to the window that has the focus."""
    for k in names:
        xdotool("key", k)
        time.sleep(delay)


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


def activate_menu(wid, action, pci=True):
    """Opens the menu holding action from the menu bar and activates it."""
    menu, downs = menu_path(action, pci)
    xdotool("mousemove", "--window", wid, "20", "8", "click", "1")
    time.sleep(0.5)
    keys(*(["Right"] * menu + ["Down"] * downs + ["Return"]))


def screenshot(wid, path):
    subprocess.run(["import", "-window", wid, path], check=True, timeout=30)


def pixels(wid, path, crop=None):
    """The window, or the part of it that crop ("WxH+X+Y") names, as
    (width, height, RGB bytes)."""
    screenshot(wid, path)
    cut = ["-crop", crop, "+repage"] if crop else []
    ppm = subprocess.run(["convert", path] + cut + ["-depth", "8", "ppm:-"], capture_output=True,
                         check=True, timeout=30).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", ppm)
    return int(m.group(1)), int(m.group(2)), ppm[m.end():]


def focus(wid):
    """Gives the window the keyboard: there is no window manager to do it."""
    xdotool("mousemove", "--window", wid, "1", "1")
    xdotool("windowfocus", "--sync", wid)
    time.sleep(0.3)
