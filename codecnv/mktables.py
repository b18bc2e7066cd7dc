#!/usr/bin/env python3
"""Writes codecnvtbl.cpp, the character-code tables, from the host's iconv.

    python3 codecnv/mktables.py [output]    (default: codecnvtbl.cpp beside this script)

Shift_JIS <-> UCS-2 follows the host's CP932 converter; JIS X 0208 follows its
EUC-JP converter, with row 0x2D (the NEC special characters) taken from CP932.
The reverse table keeps only mappings that round-trip, plus the best-fit
entries U+00A5, U+00A2 and U+00AC; the single bytes 0x80, 0xA0 and 0xFD-0xFF
take the code-page values that iconv does not give.
"""

import ctypes
import os
import sys

libc = ctypes.CDLL(None, use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p,
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
ICONV_ERROR = ctypes.c_size_t(-1).value


def opencd(tocode, fromcode):
    cd = libc.iconv_open(tocode.encode(), fromcode.encode())
    if cd is None or cd == ICONV_ERROR:
        sys.exit("iconv cannot convert %s to %s" % (fromcode, tocode))
    return cd


def conv(cd, data):
    """The whole of data converted, or None when iconv refuses any of it."""
    libc.iconv(cd, None, None, None, None)
    inbuf = ctypes.create_string_buffer(data, len(data))
    outbuf = ctypes.create_string_buffer(16)
    inp = ctypes.c_char_p(ctypes.addressof(inbuf))
    inleft = ctypes.c_size_t(len(data))
    outp = ctypes.c_char_p(ctypes.addressof(outbuf))
    outleft = ctypes.c_size_t(16)
    r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp),
                   ctypes.byref(outleft))
    if r == ICONV_ERROR or inleft.value:
        return None
    if libc.iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft)) == ICONV_ERROR:
        return None
    return outbuf.raw[:16 - outleft.value]


def ucs2(raw):
    if raw is None or len(raw) != 2:
        return None
    return int.from_bytes(raw, "little")


LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
SINGLE_EXTRA = {0x80: 0x0080, 0xA0: 0xF8F0, 0xFD: 0xF8F1, 0xFE: 0xF8F2, 0xFF: 0xF8F3}
BEST_FIT = {0x00A5: 0x5C, 0x00A2: 0x8191, 0x00AC: 0x81CA}


def build():
    sjis2u = opencd("UCS-2LE", "CP932")
    u2sjis = opencd("CP932", "UCS-2LE")
    euc2u = opencd("UCS-2LE", "EUC-JP")

    single = {}
    for b in range(256):
        if b in LEADS:
            continue
        u = SINGLE_EXTRA.get(b, ucs2(conv(sjis2u, bytes([b]))))
        if u is None:
            sys.exit("no mapping for the single byte %02X" % b)
        single[b] = u

    double = {}
    for lead in LEADS:
        for trail in range(0x40, 0xFD):
            if trail == 0x7F:
                continue
            u = ucs2(conv(sjis2u, bytes([lead, trail])))
            if u:
                double[(lead << 8) | trail] = u

    # first table: a single byte's value, or start << 16 | count << 8 | first
    # trail; index 0 of the second table is unused so that every lead byte's
    # entry stays above 0xFFFF.
    s1st = []
    s2nd = [0]
    for b in range(256):
        if b not in LEADS:
            s1st.append(single[b])
            continue
        trails = [c & 0xFF for c in double if c >> 8 == b]
        start = len(s2nd)
        if trails:
            first, last = min(trails), max(trails)
            s2nd.extend(double.get((b << 8) | t, 0) for t in range(first, last + 1))
            s1st.append((start << 16) | ((last - first + 1) << 8) | first)
        else:
            s1st.append(start << 16)

    forward = dict(single)
    forward.update(double)
    reverse = {}
    for u in range(0x10000):
        if 0xD800 <= u < 0xE000:
            continue
        raw = conv(u2sjis, u.to_bytes(2, "little"))
        if not raw or len(raw) > 2:
            continue
        code = int.from_bytes(raw, "big")
        if forward.get(code) == u:
            reverse[u] = code
    for b, u in SINGLE_EXTRA.items():
        reverse[u] = b
    reverse.update(BEST_FIT)

    # first table: start << 17 | count << 8 | first low byte; 0 = no entries
    r1st = []
    r2nd = []
    for hi in range(256):
        lows = [u & 0xFF for u in reverse if u >> 8 == hi]
        if not lows:
            r1st.append(0)
            continue
        first, last = min(lows), max(lows)
        r1st.append((len(r2nd) << 17) | ((last - first + 1) << 8) | first)
        r2nd.extend(reverse.get((hi << 8) | l, 0) for l in range(first, last + 1))

    jis = []
    for row in range(0x21, 0x7F):
        for cell in range(0x21, 0x7F):
            if row == 0x2D:
                u = double.get(jis2sjis((row << 8) | cell), 0)
            else:
                u = ucs2(conv(euc2u, bytes([row | 0x80, cell | 0x80]))) or 0
            jis.append(u)

    ascii = [b if 0x20 <= b <= 0x7E else 0 for b in range(128)]
    kana = [single[0x80 | b] if 0x21 <= b <= 0x5F else 0 for b in range(128)]
    return s1st, s2nd, r1st, r2nd, jis, ascii, kana


def jis2sjis(code):
    row, cell = code >> 8, code & 0x7F
    t = (0 if row & 1 else 94) + cell
    hi = (((row & 0x7F) + 0x121) >> 1) ^ 0x20
    return (hi << 8) | (t + 31 + (1 if t >= 96 else 0))


def emit(out, decl, values, width):
    out.append("%s = {" % decl)
    for i in range(0, len(values), 12):
        out.append("    " + ", ".join("0x%0*x" % (width, v) for v in values[i:i + 12]) + ",")
    out.append("};")
    out.append("")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "codecnvtbl.cpp")
    s1st, s2nd, r1st, r2nd, jis, ascii, kana = build()
    out = ["// Generated by codecnv/mktables.py from the host's iconv. Do not edit.",
           '#include "codecnv/codecnv.h"', ""]
    emit(out, "const UINT32 codecnv_sjis2ucs_1st[256]", s1st, 8)
    emit(out, "const UINT16 codecnv_sjis2ucs_2nd[%d]" % len(s2nd), s2nd, 4)
    out.append("const UINT codecnv_sjis2ucs_2ndsize = %d;" % len(s2nd))
    out.append("")
    emit(out, "const UINT32 codecnv_ucs2sjis_1st[256]", r1st, 8)
    emit(out, "const UINT32 codecnv_ucs2sjis_2nd[%d]" % len(r2nd), r2nd, 4)
    out.append("const UINT codecnv_ucs2sjis_2ndsize = %d;" % len(r2nd))
    out.append("")
    emit(out, "const UINT16 codecnv_jis0208[94 * 94]", jis, 4)
    emit(out, "const UINT16 codecnv_jisascii[128]", ascii, 4)
    emit(out, "const UINT16 codecnv_jiskana[128]", kana, 4)
    with open(path, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
