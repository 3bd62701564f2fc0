#!/usr/bin/python3
"""Compares two pictures pixel by pixel and prints the share of matching pixels.

usage: compare.py VIEWER.png REFERENCE.png [--min PERCENT] [--levels R,G,B]
       [--crop X,Y,W,H] [--rotate-ccw] [--scale-to W,H] [--tolerance N]

Both pictures are turned into PPM by ImageMagick. Channels are compared as colour-map levels
(default 8,8,4 levels for the 8-bit BGR233 map x11vnc uses) with a tolerance of one level, since
servers round differently. --rotate-ccw turns the reference a quarter turn anticlockwise,
--crop then cuts it, --scale-to resizes it with nearest neighbour as the viewer stretches.
Exit 0 when the share reaches --min (default 99.9).
"""
import subprocess
import sys


def read_ppm(path):
    data = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], check=True,
                          stdout=subprocess.PIPE).stdout
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos:pos + w * h * 3]


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        print(__doc__)
        return 2
    viewer, reference = args[0], args[1]
    opts = {"--min": "99.9", "--levels": "8,8,4", "--tolerance": "1"}
    flags = set()
    i = 2
    while i < len(args):
        if args[i] in ("--rotate-ccw",):
            flags.add(args[i])
            i += 1
        else:
            opts[args[i]] = args[i + 1]
            i += 2
    vw, vh, vpix = read_ppm(viewer)
    rw, rh, rpix = read_ppm(reference)

    def ref_at(x, y):
        o = (y * rw + x) * 3
        return rpix[o:o + 3]

    # The reference as the viewer should show it: turned first (--rotate-ccw), then cut
    # (--crop, in the turned picture), then stretched (--scale-to).
    rotate = "--rotate-ccw" in flags
    tw, th = (rh, rw) if rotate else (rw, rh)
    cx, cy, cw, ch = 0, 0, tw, th
    if "--crop" in opts:
        cx, cy, cw, ch = (int(v) for v in opts["--crop"].split(","))
    sw, sh = cw, ch
    if "--scale-to" in opts:
        sw, sh = (int(v) for v in opts["--scale-to"].split(","))
    if (sw, sh) != (vw, vh):
        print(f"size differs: viewer {vw}x{vh}, reference {sw}x{sh}")
        return 1

    def turned(x, y):
        # Turned picture (x, y) shows reference (W - 1 - y, x).
        return ref_at(rw - 1 - y, x) if rotate else ref_at(x, y)

    levels = [int(v) for v in opts["--levels"].split(",")]
    tol = int(opts["--tolerance"])

    def level(v, n):
        return (v * (n - 1) + 127) // 255

    match = 0
    for y in range(vh):
        ty = cy + y * ch // sh
        for x in range(vw):
            tx = cx + x * cw // sw
            r = turned(tx, ty)
            o = (y * vw + x) * 3
            v = vpix[o:o + 3]
            if all(abs(level(v[k], levels[k]) - level(r[k], levels[k])) <= tol for k in range(3)):
                match += 1
    share = 100.0 * match / (vw * vh)
    print(f"match {share:.3f}% of {vw}x{vh}")
    return 0 if share >= float(opts["--min"]) else 1


if __name__ == "__main__":
    sys.exit(main())
