#!/usr/bin/python3
"""Writes the hand-built seed inputs of the fuzz targets into fuzz/corpus/<target>/seed-*.

usage: make_seeds.py [REPO_ROOT]

Each target's input layout is described at the top of its fuzz/<target>_fuzz.cpp. The seeds
cover every message, encoding and sub-encoding the parsers know, in the forms the unit tests
use, plus a few that are wrong on purpose. Recorded sessions (record_x11vnc.py) are kept as
rec-* files beside them.
"""
import os
import struct
import sys
import subprocess
import zlib

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def write(target, name, data):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "seed-" + name), "wb") as f:
        f.write(data)


def u8(v):
    return struct.pack(">B", v & 0xFF)


def u16(v):
    return struct.pack(">H", v & 0xFFFF)


def u32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


# --- RFB server messages -------------------------------------------------------------------

def update(*rects):
    return b"\0\0" + u16(len(rects)) + b"".join(rects)


def rect(x, y, w, h, enc, data=b""):
    return u16(x) + u16(y) + u16(w) + u16(h) + u32(enc) + data


def colour_map(first, colours):
    out = b"\x01\0" + u16(first) + u16(len(colours))
    for r, g, b in colours:
        out += u16(r << 8 | r) + u16(g << 8 | g) + u16(b << 8 | b)
    return out


def bgr233():
    return [((i & 7) * 36, ((i >> 3) & 7) * 36, ((i >> 6) & 3) * 85) for i in range(256)]


def bell():
    return b"\x02"


def cut_text(text):
    return b"\x03\0\0\0" + u32(len(text)) + text


def resize(w, h):
    return b"\x0f\0" + u16(0) + u16(0) + u16(w) + u16(h) + b"\0\0"


class Stream:
    """The server's zlib stream of one session, flushed after every rectangle."""

    def __init__(self):
        self.z = zlib.compressobj(6)

    def rect_data(self, inflated):
        c = self.z.compress(inflated) + self.z.flush(zlib.Z_SYNC_FLUSH)
        return u32(len(c)) + c


def hextile_tiles(w, h):
    """A Hextile rectangle using every sub-encoding, tile after tile."""
    out = b""
    kinds = [
        lambda tw, th: b"\x01" + bytes((i * 7) & 0xFF for i in range(tw * th)),  # raw
        lambda tw, th: b"\x02" + b"\x05",  # background only
        lambda tw, th: b"\x00",  # nothing specified: previous background
        lambda tw, th: b"\x0e" + b"\x03" + b"\x09" + b"\x02" + b"\x00\x33" + b"\x37\x21",  # bg fg subrects
        lambda tw, th: b"\x1a" + b"\x04" + b"\x02" + b"\x40\x11\x20" + b"\x41\x00\xff",  # coloured
        lambda tw, th: b"\x08" + b"\x01" + b"\x00",  # subrects, foreground from before
    ]
    n = 0
    for ty in range(0, h, 16):
        for tx in range(0, w, 16):
            tw, th = min(16, w - tx), min(16, h - ty)
            out += kinds[n % len(kinds)](tw, th)
            n += 1
    return out


def zrle_tiles(w, h):
    """ZRLE tile data using every sub-encoding, tile after tile."""
    out = b""
    n = 0
    for ty in range(0, h, 64):
        for tx in range(0, w, 64):
            tw, th = min(64, w - tx), min(64, h - ty)
            k = n % 7
            if k == 0:
                out += b"\x00" + bytes((i * 3) & 0xFF for i in range(tw * th))
            elif k == 1:
                out += b"\x01\x2a"
            elif k == 2:  # packed palette of 3: 2 bits per index
                row = bytes(((i % 3) << 6 | ((i + 1) % 3) << 4) & 0xFF for i in range((tw * 2 + 7) // 8))
                out += b"\x03\x10\x20\x30" + row * th
            elif k == 3:  # plain RLE
                left = tw * th
                while left > 0:
                    run = min(left, 300)
                    left -= run
                    r = run - 1
                    out += b"\x44" + b"\xff" * (r // 255) + u8(r % 255)
            elif k == 4:
                out += b"\x81\x07"
            elif k == 5:  # palette RLE
                left = tw * th
                out += b"\x82\x11\x22"
                while left > 0:
                    if left >= 4:
                        out += b"\x81\x03"
                        left -= 4
                    else:
                        out += b"\x00"
                        left -= 1
            else:  # packed palette of 17: 8 bits per index
                out += u8(17) + bytes(range(17)) + bytes(i % 17 for i in range(tw * th))
            n += 1
    return out


def tight_compact(n):
    """Tight's compact length: 7 bits in each of the first two bytes, 8 in the third."""
    out = bytes([(n & 0x7F) | (0x80 if n > 0x7F else 0)])
    if n > 0x7F:
        out += bytes([((n >> 7) & 0x7F) | (0x80 if n > 0x3FFF else 0)])
    if n > 0x3FFF:
        out += bytes([n >> 14])
    return out


def running_seeds():
    t = "rfb_running"
    W, H = 100, 70
    def head(flags, w, h, pattern=b"\0\0\0"):
        return u8(flags) + u16(w) + u16(h) + pattern

    raw = update(rect(0, 0, 10, 4, 0, bytes(range(40))))
    copy = update(rect(0, 0, 8, 8, 0, bytes(64)), rect(20, 20, 8, 8, 1, u16(0) + u16(0)))
    hx = update(rect(3, 2, 40, 20, 5, hextile_tiles(40, 20)))
    s = Stream()
    zl = update(rect(0, 0, 12, 5, 6, s.rect_data(bytes(range(60)))),
                rect(10, 10, 7, 3, 6, s.rect_data(bytes(21))))
    s2 = Stream()
    zr = update(rect(0, 0, W, H, 16, s2.rect_data(zrle_tiles(W, H))))
    misc = (colour_map(0, bgr233()) + bell() + cut_text(b"clipboard text") + colour_map(250, bgr233()[:10])
            + update() + b"\x07" + update(rect(0, 0, 0, 5, 0), rect(0, 0, 5, 0, 5)))
    cursor = update(rect(1, 1, 9, 3, -239, bytes(9 * 3 + 2 * 3)), rect(0, 0, 2, 2, 0, b"\1\2\3\4"))
    unknown = update(rect(0, 0, 4, 4, 99, b"\0" * 16))
    outside = update(rect(W - 4, 0, 5, 1, 0, b"\0" * 5)) + update(rect(0, 0, 1, 1, 0, b"\x09"))
    rs = resize(640, 480) + update(rect(600, 400, 40, 80, 0, bytes(40 * 80)))
    for flags in (0, 1):
        write(t, "raw-%d" % flags, head(flags, W, H) + raw)
        write(t, "copyrect-%d" % flags, head(flags, W, H, b"\x05\x01\x00") + copy)
        write(t, "hextile-%d" % flags, head(flags, W, H, b"\x07\x1d\x00") + hx)
        write(t, "zlib-%d" % flags, head(flags, W, H, b"\x0b\x00\x03") + zl)
        write(t, "zrle-%d" % flags, head(flags, W, H) + zr)
        write(t, "misc-%d" % flags, head(flags, W, H, b"\x01\x02\x03") + misc)
        write(t, "cursor-%d" % flags, head(flags, W, H) + cursor)
        write(t, "unknown-encoding-%d" % flags, head(flags, W, H) + unknown + raw)
        write(t, "outside-%d" % flags, head(flags, W, H) + outside)
        write(t, "resize-%d" % flags, head(flags, W, H, b"\x00\x80\x11") + rs)
    # Cursor shapes at each pixel format: a rich cursor whose hot spot lies outside the
    # framebuffer, an X cursor, a hidden (empty) one, one over the size limit, then a picture.
    for colours, bpp in ((0, 1), (1, 2), (2, 4)):
        mask = bytes([0xA5, 0x80]) * 3
        shapes = update(rect(7, 90, 9, 3, -239, bytes(range(9 * 3 * bpp)) + mask),
                        rect(2, 1, 10, 3, -240, b"\x12\x34\x56\xab\xcd\xef" + bytes([0xF0, 0xC0]) * 3 + mask),
                        rect(0, 0, 0, 0, -240), rect(0, 0, 0, 4, -239))
        big = update(rect(0, 0, 257, 2, -239, bytes(257 * 2 * bpp + 33 * 2)), rect(0, 0, 1, 1, 0, bytes(bpp)))
        write(t, "cursor-shapes-%d" % bpp, head(colours << 2, W, H) + shapes + big + raw)
    # Extreme sizes: no bitmap can be had, every decoder still runs.
    s3 = Stream()
    big = update(rect(65000, 65000, 500, 500, 6, s3.rect_data(b"\0" * 1000)),
                 rect(0, 0, 65535, 1, 0, b"\1" * 100))
    write(t, "huge-surface", head(0, 0xFFFF, 0xFFFF) + big + resize(65535, 65535) + resize(1, 1) + raw)
    write(t, "empty-surface", head(1, 0, 0) + update(rect(0, 0, 0, 0, 0)) + resize(0, 0) + raw)
    # Rectangles larger than the receive buffer, generated by the target (flags bit 1).
    for enc, name in enumerate(["raw", "hextile", "zlib", "zrle", "tight"]):
        big = u8(enc) + (u16(700) + u16(500) if enc in (0, 2) else u16(1024) + u16(768)) + u8(enc + 1)
        write(t, "large-%s" % name, head(2 | (enc & 1), 1024, 768, b"\x00\xf0\x07") + big + u8(0) + raw)
        write(t, "large-%s-poked" % name, head(2, 1024, 768) + big + u8(2) + u32(0x0100ff) + u32(0x054321) + raw)
    # Tight at each pixel format (flags bits 2-3: 0 colour map, 1 16 bits, 2 32 bits).
    for colours, bpp, tp in ((0, 1, 1), (1, 2, 2), (2, 4, 3)):
        flags = colours << 2
        z = [zlib.compressobj(6) for _ in range(4)]
        def zdata(i, data):
            c = z[i].compress(data) + z[i].flush(zlib.Z_SYNC_FLUSH)
            return tight_compact(len(c)) + c
        px = lambda k: bytes((k * 37 + j * 11) & 0xFF for j in range(tp))
        rects = [rect(0, 0, 10, 10, 7, b"\x80" + px(1)),                        # fill
                 rect(0, 0, 2, 1, 7, b"\x00" + px(2) + px(3)),                 # raw copy
                 rect(10, 0, 20, 8, 7, b"\x10" + zdata(1, b"".join(px(i) for i in range(160)))),
                 rect(0, 10, 10, 4, 7, b"\x60\x01\x01" + px(4) + px(5) + bytes(range(8))),
                 rect(30, 0, 16, 6, 7, b"\x6f\x01\x04" + b"".join(px(i) for i in range(5)) +
                      zdata(2, bytes(i % 5 for i in range(96))))]
        if colours:
            rects.append(rect(40, 10, 12, 9, 7, b"\x70\x02" + zdata(3, bytes(i % 256 for i in range(12 * 9 * tp)))))
            jpeg = subprocess.run(["/usr/bin/convert", "-size", "8x8", "gradient:red-blue", "jpeg:-"],
                                  stdout=subprocess.PIPE, check=True).stdout
            rects.append(rect(50, 50, 8, 8, 7, b"\x90" + tight_compact(len(jpeg)) + jpeg))
        write(t, "tight-%d" % bpp, head(flags, W, H, b"\x03\x11\x00") + update(*rects))
        write(t, "tight-%d-exact" % bpp, head(flags | 1, W, H) + update(*rects))
    # Prompt updates (flags bit 4): the server's support fence and EndOfContinuousUpdates, fenced
    # updates, a resize while continuous updates are on, the server ending them, and a fence
    # payload over the limit (the session ends; what follows is not parsed).
    def fence(flags, payload):
        return b"\xf8\0\0\0" + u32(flags) + u8(len(payload)) + payload
    cu = (fence(0x80000000, b"\0") + b"\x96" + raw + fence(0x80000001, b"\1") + update()
          + fence(0x80000007 | 0x100, bytes(range(64))) + fence(1, b"\2") + copy
          + update(rect(0, 0, 120, 90, -308, b"\1\0\0\0" + u32(5) + u16(0) + u16(0) + u16(120) + u16(90) + u32(0)))
          + b"\x96" + raw + b"\x96" + fence(0x80000000, b""))
    for flags in (16, 17):
        write(t, "continuous-%d" % flags, head(flags, W, H, b"\x01\x09\x00") + cu)
        write(t, "fence-too-long-%d" % flags, head(flags, W, H) + fence(0x80000000, b"\0") + b"\xf8\0\0\0" + u32(0x80000000) + u8(65) + bytes(65) + raw)
    # A Hextile tile with 86 coloured subrectangles, ZRLE with a length past the receive limit.
    write(t, "hextile-too-many", head(0, W, H) + update(rect(0, 0, 16, 16, 5, b"\x18\x00" + u8(86) + b"\1\0\0" * 86)))
    write(t, "zrle-too-long", head(0, W, H) + update(rect(0, 0, 4, 4, 16, u32(0x50000) + b"\0" * 64)))


def rfb_handshake_seeds():
    t = "rfb_handshake"
    init = u16(64) + u16(48) + bytes([32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0]) + b"\0" + u32(4) + b"desk"
    after = colour_map(0, bgr233()[:16]) + update(rect(0, 0, 4, 2, 0, bytes(8)))
    challenge = bytes(range(16))
    cases = {
        "38-none": b"RFB 003.008\n" + b"\x01\x01" + u32(0) + init + after,
        "38-vnc": b"RFB 003.008\n" + b"\x02\x01\x02" + challenge + u32(0) + init + after,
        "38-vnc-wrong": b"RFB 003.008\n" + b"\x01\x02" + challenge + u32(1) + u32(6) + b"failed",
        "38-no-types": b"RFB 003.008\n" + b"\x00" + u32(7) + b"go away",
        "38-bad-types": b"RFB 003.008\n" + b"\x02\x10\x12",
        "41": b"RFB 004.001\n" + b"\x01\x01" + u32(0) + init,
        "33-none": b"RFB 003.003\n" + u32(1) + init + after,
        "33-vnc": b"RFB 003.003\n" + u32(2) + challenge + u32(0) + init + after,
        "33-failed": b"RFB 003.003\n" + u32(0) + u32(5) + b"nope!",
        "33-unknown": b"RFB 003.003\n" + u32(9) + init,
        "37": b"RFB 003.007\n" + u32(1) + init,
        "not-rfb": b"SSH-2.0-x\r\n\0" + b"RFB 003.008\n",
        "long-name": b"RFB 003.008\n" + b"\x01\x01" + u32(0) + init[:20] + u32(40) + b"n" * 40,
        "huge-name": b"RFB 003.008\n" + b"\x01\x01" + u32(0) + init[:20] + u32(0xFFFFFFFF) + b"n" * 40,
    }
    for name, stream in cases.items():
        write(t, name, b"\x01" + b"\x00\x00\x00" + stream)
        write(t, name + "-bytewise", b"\x00" + b"\x01\x01\x01" + stream)
        write(t, name + "-split", b"\x03" + b"\x05\x0d\x02" + stream)


# --- DSS keys, signatures and mpints ----------------------------------------------------------

def sshstr(b):
    return u32(len(b)) + b


def mpint(v):
    if v == 0:
        return sshstr(b"")
    b = v.to_bytes((v.bit_length() + 7) // 8, "big")
    if b[0] & 0x80:
        b = b"\0" + b
    return sshstr(b)


def fips_vectors(path):
    vectors, p, q, g = [], None, None, None
    cur = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if " = " not in line:
                continue
            k, v = line.split(" = ", 1)
            if k == "P":
                p = int(v, 16)
            elif k == "Q":
                q = int(v, 16)
            elif k == "G":
                g = int(v, 16)
            elif k == "Result":
                cur.update(P=p, Q=q, G=g, ok=v.startswith("P"))
                vectors.append(cur)
                cur = {}
            else:
                cur[k] = v
    return vectors


def dss_seeds():
    t = "dss"
    path = os.path.join(ROOT, "tests", "crypto", "dsa_sigver_fips186_2.rsp")
    for i, v in enumerate(fips_vectors(path)[:6]):
        key = sshstr(b"ssh-dss") + mpint(v["P"]) + mpint(v["Q"]) + mpint(v["G"]) + mpint(int(v["Y"], 16))
        rs = bytes.fromhex(v["R"].rjust(40, "0")) + bytes.fromhex(v["S"].rjust(40, "0"))
        msg = bytes.fromhex(v["Msg"])
        bare = u8(0) + u16(len(key)) + key + u16(len(rs)) + rs + msg
        long_sig = sshstr(b"ssh-dss") + sshstr(rs)
        wrapped = u8(0) + u16(len(key)) + key + u16(len(long_sig)) + long_sig + msg
        write(t, "fips-%d-%s-bare" % (i, "P" if v["ok"] else "F"), bare)
        write(t, "fips-%d-%s-long" % (i, "P" if v["ok"] else "F"), wrapped)
    write(t, "rsa-key", u8(0) + u16(15) + sshstr(b"ssh-rsa") + b"\0\0\0\0" + u16(0))
    for name, body in {"zero": b"", "one": b"\x01", "padded": b"\x00\x80", "negative": b"\x80\x01",
                       "redundant": b"\x00\x00\x7f\xff", "long": bytes(range(1, 200))}.items():
        write(t, "mpint-" + name, u8(1) + body)


# --- SSH packets --------------------------------------------------------------------------

def ssh_seeds():
    t = "ssh_packets"

    def rec(kind, body):
        return u8(kind) + u16(len(body)) + body

    def pkt(payload, pad=0):
        return rec(pad << 2, payload)

    def chan(data):
        return rec(3, data)

    names = [b"diffie-hellman-group1-sha1,kex-strict-s-v00@openssh.com", b"ssh-dss", b"3des-cbc", b"3des-cbc",
             b"hmac-sha1", b"hmac-sha1", b"none", b"none", b"", b""]
    kexinit = b"\x14" + bytes(range(16)) + b"".join(sshstr(n) for n in names) + b"\x00" + u32(0)
    path = os.path.join(ROOT, "tests", "crypto", "dsa_sigver_fips186_2.rsp")
    v = fips_vectors(path)[1]
    hostkey = sshstr(b"ssh-dss") + mpint(v["P"]) + mpint(v["Q"]) + mpint(v["G"]) + mpint(int(v["Y"], 16))
    sig = sshstr(b"ssh-dss") + sshstr(bytes.fromhex(v["R"]) + bytes.fromhex(v["S"]))
    f = (1 << 1000) + 12345
    kexdh_reply = b"\x1f" + sshstr(hostkey) + mpint(f) + sshstr(sig)
    ignore = b"\x02" + sshstr(b"nothing to see")
    debug = b"\x04\x01" + sshstr(b"debug text") + sshstr(b"en")
    banner = b"\x35" + sshstr(b"Welcome\r\n") + sshstr(b"")
    global_req = b"\x50" + sshstr(b"hostkeys-00@openssh.com") + b"\x00" + sshstr(hostkey)
    disconnect = b"\x01" + u32(11) + sshstr(b"bye") + sshstr(b"")
    rfb = (b"RFB 003.008\n" + b"\x01\x01" + u32(0)
           + u16(64) + u16(48) + bytes([32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0]) + u32(0)
           + colour_map(0, bgr233()[:8]) + update(rect(0, 0, 4, 4, 0, bytes(16))))
    clear = {
        "clear-kex": pkt(ignore) + pkt(kexinit, 3) + pkt(kexdh_reply) + pkt(b"\x15"),
        "clear-misc": pkt(debug) + pkt(banner) + pkt(disconnect, 7) + rec(2, ignore) + rec(1, b"\0\0\0\x05\x04abcd"),
        "clear-limits": rec(1, u32(0xFFFFFFF0) + b"x" * 8) + pkt(ignore) + rec(1, u32(65531) + b"\x04" + b"z" * 40),
        "clear-keys-required": pkt(b"\x06" + sshstr(b"ssh-userauth")) + pkt(b"\x34") + chan(rfb),
    }
    tunnel = (pkt(b"\x06" + sshstr(b"ssh-userauth")) + pkt(b"\x33" + sshstr(b"password") + b"\x00")
              + pkt(banner) + pkt(b"\x34") + pkt(global_req)
              + pkt(b"\x5b" + u32(27) + u32(5) + u32(0x200000) + u32(0x8000))
              + chan(rfb[:20]) + chan(rfb[20:]) + pkt(b"\x5d" + u32(27) + u32(100000))
              + rec(3, bytes(9000)) + pkt(b"\x5f" + u32(27) + u32(1) + sshstr(b"stderr"))
              + pkt(b"\x62" + u32(27) + sshstr(b"eow@openssh.com") + b"\x00"))
    protected = {
        "protected-tunnel": tunnel,
        "protected-rekey": tunnel + pkt(kexinit) + chan(update(rect(0, 0, 1, 1, 0, b"\x05"))) + pkt(kexdh_reply)
                           + pkt(b"\x15"),
        "protected-bad-mac": pkt(ignore) + rec(2 | (7 << 5), ignore) + pkt(b"\x06" + sshstr(b"ssh-userauth")),
        "protected-expired": pkt(b"\x06") + pkt(b"\x3c" + sshstr(b"change it") + sshstr(b"")) + pkt(ignore),
        "protected-close": tunnel + pkt(b"\x61" + u32(27)) + chan(b"after close"),
        "protected-failure": tunnel + pkt(b"\x64" + u32(27)),
        "protected-keepalive": tunnel + pkt(b"\x50" + sshstr(b"keepalive@openssh.com") + b"\x01")
                               + pkt(b"\x62" + u32(27) + sshstr(b"keepalive@openssh.com") + b"\x01")
                               + pkt(b"\x62" + u32(9) + sshstr(b"keepalive@openssh.com") + b"\x01"),
        "protected-open-failure": pkt(b"\x06" + sshstr(b"ssh-userauth")) + pkt(b"\x34")
                                  + pkt(b"\x5c" + u32(27) + u32(2) + sshstr(b"connect failed\r\n") + sshstr(b""))
                                  + chan(b"after the refusal"),
        "protected-garbage": pkt(ignore) + rec(1, bytes(range(256)) * 3) + pkt(ignore),
    }
    for name, body in clear.items():
        write(t, name, b"\x02" + b"\x00\x00\x00" + body)
        write(t, name + "-chunks", b"\x02" + b"\x01\x07\x00" + body)
    for name, body in protected.items():
        write(t, name, b"\x03" + b"\x00\x00\x00" + body)
        write(t, name + "-chunks", b"\x07" + b"\x05\x0b\x03" + body)
        write(t, name + "-ask", b"\x01" + b"\x00\x00\x00" + body)


# --- Registry text and addresses -------------------------------------------------------------

def registry_seeds():
    t = "registry"
    cases = {
        "settings": '[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"zoom"=dword:00000003\n'
                    '"host"="127.0.0.1:5901"\n"vncpass"=hex:0a,1b,ff\n',
        "escapes": '; comment\n[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"startimage"="C:\\\\dir\\\\a \\"b\\".gif"\n'
                   '"hist0a"="h\u00e9llo \u20ac"\n"ssh2_port"=dword:ffffffff\n',
        "damaged": '[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV\n"zoom"=dword:xyz\n"azoom"=dword:0000001\n'
                   '"host"="unterminated\n"vncpass"=hex:0g,1\n=\n"a"=\n[HKEY_CURRENT_USER\\X]\n"b"=dword:00000001\n',
        "two-keys": '[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"auto"=dword:00000001\n\n'
                    '[HKEY_CURRENT_USER\\Software\\Other]\n"x"=hex:\n"y"=""\n',
        "crlf": '[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\r\n"zoom"=dword:00000002\r\n',
    }
    for name, text in cases.items():
        write(t, name, text.encode("utf-8"))
    write(t, "binary", b"[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n\"host\"=\"\xff\xfe\x00x\"\n")


def address_seeds():
    t = "address"
    for i, a in enumerate([b"host", b"127.0.0.1:5901", b"example.org:0", b"h:-5", b"h: +77x",
                           b"h:99999999999999999999", b"a:b:c", b":", b"", b"x" * 300 + b":1"]):
        write(t, "%02d" % i, u8(120) + a)
    write(t, "tiny-buffer", u8(1) + b"host:1")
    write(t, "no-buffer", u8(0) + b"host:2")
    write(t, "negative-buffer", u8(0xF0) + b"host:3")


if __name__ == "__main__":
    running_seeds()
    rfb_handshake_seeds()
    dss_seeds()
    registry_seeds()
    address_seeds()
    ssh_seeds()
