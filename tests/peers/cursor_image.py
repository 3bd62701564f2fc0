#!/usr/bin/python3
"""The X cursor a display shows now (XFixes, through ctypes), and checks against it.

usage: cursor_image.py dump DISPLAY OUT.txt
         writes "width height xhot yhot" and one 0xAARRGGBB value per pixel, top row first
       cursor_image.py same A.txt B.txt
         exit 0 when the two shapes match, laid on each other at their hot spots: the pixels A
         shows fully opaque visible in B with the same colour within 8 per channel, those it
         shows clear not visible in B (B may lack A's clear border)
       cursor_image.py overlay SCREEN.png FB.png CURSOR.txt X Y
         SCREEN is the viewer's view (one to one, scroll 0), FB its framebuffer:
         around (X, Y) the screen must show the cursor's visible pixels, with its hot spot on the
         point, and the framebuffer elsewhere
       cursor_image.py appears SCREEN.png FB.png X Y
         the same for a shape not known here: at least 20 pixels differ from the framebuffer
         within 32 pixels of (X, Y), none farther away
"""
import ctypes
import subprocess
import sys


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong))]


def dump(display, out):
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display.encode())
    if not d:
        sys.exit("cannot open display " + display)
    a, b = ctypes.c_int(), ctypes.c_int()
    if not xfixes.XFixesQueryExtension(d, ctypes.byref(a), ctypes.byref(b)):
        sys.exit("no XFixes on " + display)
    major, minor = ctypes.c_int(6), ctypes.c_int(0)
    xfixes.XFixesQueryVersion(d, ctypes.byref(major), ctypes.byref(minor))
    image = xfixes.XFixesGetCursorImage(d)
    if not image:
        sys.exit("no cursor image")
    c = image.contents
    pixels = [c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height)]
    with open(out, "w") as f:
        f.write("%d %d %d %d\n" % (c.width, c.height, c.xhot, c.yhot))
        f.write("\n".join("%08x" % p for p in pixels) + "\n")
    x11.XFree(image)
    x11.XCloseDisplay(d)


def load(path):
    with open(path) as f:
        w, h, hx, hy = (int(v) for v in f.readline().split())
        pixels = [int(line, 16) for line in f if line.strip()]
    return w, h, hx, hy, pixels


def visible(p):
    return (p >> 24) >= 128


def close(a, b, tolerance=8):
    return all(abs((a >> s & 255) - (b >> s & 255)) <= tolerance for s in (0, 8, 16))


def solid(p):
    return p >> 24 == 255


def clear(p):
    return p >> 24 == 0


# A server that has only a mask to send (no alpha) rounds, or dithers, the edges of a cursor
# with soft edges: only the pixels the source shows fully opaque or fully clear are held, and of
# those at most one in ten may differ.
def share_ok(wrong, total):
    return total > 0 and wrong * 10 <= total


def same(a_path, b_path):
    aw, ah, ahx, ahy, a = load(a_path)
    bw, bh, bhx, bhy, b = load(b_path)
    if bw > aw or bh > ah:
        print("B (%dx%d) is larger than A (%dx%d)" % (bw, bh, aw, ah))
        return 1

    # B's pixel at A's (x, y), the hot spots on each other; clear outside B (a server may crop
    # the clear border).
    def at_b(x, y):
        bx, by = x - ahx + bhx, y - ahy + bhy
        return b[by * bw + bx] if 0 <= bx < bw and 0 <= by < bh else 0

    held = wrong = 0
    for y in range(ah):
        for x in range(aw):
            p, q = a[y * aw + x], at_b(x, y)
            if not (solid(p) or clear(p)):
                continue
            held += 1
            wrong += (solid(p) and not (visible(q) and close(p, q))) or (clear(p) and visible(q))
    print("%d of %d opaque or clear cursor pixels differ" % (wrong, held))
    return 0 if share_ok(wrong, held) else 1


def read_ppm(path):
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4][:w * h * 3]
    return w, h, lambda x, y: int.from_bytes(pixels[3 * (y * w + x):3 * (y * w + x) + 3], "big")


def overlay(screen_path, fb_path, cursor_path, px, py):
    sw, sh, screen = read_ppm(screen_path)
    fw, fh, fb = read_ppm(fb_path)
    w, h, hx, hy, pixels = load(cursor_path)
    shown = hidden = wrong_shown = wrong_hidden = 0
    for j in range(h):
        for i in range(w):
            x, y = px - hx + i, py - hy + j
            if not (0 <= x < sw and 0 <= y < sh and x < fw and y < fh):
                continue
            p = pixels[j * w + i]
            if solid(p):
                shown += 1
                wrong_shown += not close(screen(x, y), p)
            elif clear(p):
                hidden += 1
                wrong_hidden += screen(x, y) != fb(x, y)
    # Away from the cursor the screen is the framebuffer.
    outside = 0
    for y in range(0, min(sh, fh), 7):
        for x in range(0, min(sw, fw), 7):
            if px - hx - 2 <= x < px - hx + w + 2 and py - hy - 2 <= y < py - hy + h + 2:
                continue
            outside += screen(x, y) != fb(x, y)
    print("visible %d (%d wrong), transparent %d (%d wrong), elsewhere %d wrong" %
          (shown, wrong_shown, hidden, wrong_hidden, outside))
    if shown < 10:
        print("the cursor has too few visible pixels to tell")
        return 1
    return 0 if share_ok(wrong_shown, shown) and share_ok(wrong_hidden, hidden) and outside == 0 else 1


def appears(screen_path, fb_path, px, py):
    sw, sh, screen = read_ppm(screen_path)
    fw, fh, fb = read_ppm(fb_path)
    near = far = 0
    for y in range(min(sh, fh)):
        for x in range(min(sw, fw)):
            if screen(x, y) == fb(x, y):
                continue
            if px - 32 <= x < px + 32 and py - 32 <= y < py + 32:
                near += 1
            else:
                far += 1
    print("%d pixels drawn over the framebuffer near the point, %d elsewhere" % (near, far))
    return 0 if near >= 20 and far == 0 else 1


def main():
    args = sys.argv[1:]
    if args[:1] == ["dump"] and len(args) == 3:
        dump(args[1], args[2])
        return 0
    if args[:1] == ["same"] and len(args) == 3:
        return same(args[1], args[2])
    if args[:1] == ["appears"] and len(args) == 5:
        return appears(args[1], args[2], int(args[3]), int(args[4]))
    if args[:1] == ["overlay"] and len(args) == 6:
        return overlay(args[1], args[2], args[3], int(args[4]), int(args[5]))
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
