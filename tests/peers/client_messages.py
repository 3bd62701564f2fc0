#!/usr/bin/python3
"""Lists the RFB messages a client sent, one a line, from the bytes proxy.py --client-log wrote.

usage: client_messages.py FILE [SKIP]
  SKIP: handshake bytes before the first message (default 14: version, security type 1 and
  ClientInit of a 3.8 session without authentication). Lines:
    SetPixelFormat | SetEncodings E,E,... | Request INCREMENTAL X Y W H | Key | Pointer
    CutText | EnableContinuousUpdates ON X Y W H | Fence FLAGS LENGTH | SetDesktopSize
  A message cut off at the end prints "partial TYPE"; an unknown type "unknown TYPE" and stops.
"""
import struct
import sys


def messages(data):
    p = 0
    while p < len(data):
        t = data[p]
        rest = len(data) - p

        def need(n):
            return n <= rest

        if t == 0:
            size = 20
            line = "SetPixelFormat"
        elif t == 2:
            if not need(4):
                yield "partial 2"
                return
            (n,) = struct.unpack_from(">H", data, p + 2)
            size = 4 + 4 * n
            if need(size):
                line = "SetEncodings " + ",".join(str(e) for e in struct.unpack_from(">%di" % n, data, p + 4))
        elif t == 3:
            size = 10
            if need(size):
                line = "Request %d %d %d %d %d" % ((data[p + 1],) + struct.unpack_from(">4H", data, p + 2))
        elif t == 4:
            size, line = 8, "Key"
        elif t == 5:
            size, line = 6, "Pointer"
        elif t == 6:
            if not need(8):
                yield "partial 6"
                return
            (length,) = struct.unpack_from(">i", data, p + 4)
            size, line = 8 + abs(length), "CutText"
        elif t == 150:
            size = 10
            if need(size):
                line = "EnableContinuousUpdates %d %d %d %d %d" % ((data[p + 1],) + struct.unpack_from(">4H", data, p + 2))
        elif t == 248:
            if not need(9):
                yield "partial 248"
                return
            (flags,) = struct.unpack_from(">I", data, p + 4)
            size = 9 + data[p + 8]
            line = "Fence 0x%08x %d" % (flags, data[p + 8])
        elif t == 251:
            if not need(8):
                yield "partial 251"
                return
            size, line = 8 + 16 * data[p + 6], "SetDesktopSize"
        else:
            yield "unknown %d" % t
            return
        if not need(size):
            yield "partial %d" % t
            return
        yield line
        p += size


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    skip = int(sys.argv[2]) if len(sys.argv) > 2 else 14
    for line in messages(data[skip:]):
        print(line)


if __name__ == "__main__":
    main()
