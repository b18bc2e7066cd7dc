"""The disk-writing guest of the state tests in the real program: a 2HD
boot floppy that once a frame writes "VQ7W" and its count to the floppy and
to the first IDE disk; the images it runs with and the Stat menu that saves
and loads it."""

import struct

from guilib import keys, open_menu

FDD_RECORD = (1 * 2 + 0) * 8 * 1024     # cylinder 1, head 0, sector 1
HDD_RECORD = 4096 + 16 * 512            # HDI header, then sector 16
SAVE0, LOAD0 = 1, 11                    # Down presses in the Stat menu: Save 0-9, a separator, Load 0-9


def count(path, at):
    """The count the guest last wrote to an image, or -1 without its record."""
    with open(path, "rb") as f:
        f.seek(at)
        b = f.read(8)
    return struct.unpack_from("<I", b, 4)[0] if len(b) == 8 and b[:4] == b"VQ7W" else -1


def make_images(guest, floppy, disk):
    """A boot floppy of the guest's sector and an empty 64-cylinder HDI."""
    boot = open(guest, "rb").read()
    with open(floppy, "wb") as f:
        f.write(boot + bytes(77 * 2 * 8 * 1024 - len(boot)))
    header = bytearray(4096)
    struct.pack_into("<6I", header, 8, 4096, 64 * 8 * 17 * 512, 512, 17, 8, 64)
    with open(disk, "wb") as f:
        f.write(bytes(header) + bytes(64 * 8 * 17 * 512))


def stat_menu(wid, downs):
    """Activates an item of Stat, the second menu."""
    open_menu(wid, 1)
    keys(*(["Down"] * downs + ["Return"]))
