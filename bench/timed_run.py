#!/usr/bin/python3
"""Runs one viewer and times it: from its start, and from the first stderr line holding MARKER,
to its end; with its CPU time (user + system, from the kernel's accounting of the child) and its
peak resident memory. With --record FILE, the viewer's --record file is read as it is written
(woken by inotify at each write) and the first framebuffer update is timed from its first byte to
its last as the viewer's RFB machine got them (Raw rectangles at 8 bits a pixel only).

usage: timed_run.py MARKER STDERR_FILE [--record FILE] -- COMMAND...
Prints one line "total T marked M cpu C maxrss_kb K code X update U bytes B" (seconds; M and U
are -1 when the marker or the update never came; B counts all recorded bytes). The child's stderr
is copied to STDERR_FILE.
"""
import ctypes
import os
import struct
import subprocess
import sys
import threading
import time

IN_MODIFY, IN_ATTRIB, IN_CLOSE_WRITE = 0x2, 0x4, 0x8


class RecordReader:
    """Reads the viewer's record stream and notes when the first update began and ended."""

    def __init__(self, path):
        self.path = path
        self.stream = bytearray()
        self.times = []  # (end offset in stream, arrival time) per chunk
        self.first = self.done = None
        self.total = 0

    def open(self):
        """Creates the record file empty and watches it (inotify): every write of the viewer wakes
        the reader, which reads what was added. close_own_end() once the viewer has ended."""
        with open(self.path, "wb"):
            pass
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.watch = self.libc.inotify_init1(os.O_CLOEXEC)
        if self.watch < 0 or self.libc.inotify_add_watch(
                self.watch, self.path.encode(), IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.fd = os.open(self.path, os.O_RDONLY)
        self.ended = False

    def close_own_end(self):
        self.ended = True
        os.utime(self.path)  # an event, so that the reader looks once more and stops

    def run(self):
        pending = bytearray()
        offset = 0
        while True:
            os.read(self.watch, 4096)  # one or more events
            now = time.monotonic()
            size = os.fstat(self.fd).st_size
            if size < offset:  # the viewer emptied the file when it opened it
                offset, pending = 0, bytearray()
            while offset < size:
                data = os.pread(self.fd, size - offset, offset)
                if not data:
                    break
                offset += len(data)
                pending += data
                self.total += len(data)
            pending = self.take_records(pending, now)
            if self.done is None:
                try:
                    self.parse()
                except (IndexError, struct.error):
                    self.done = self.first = None
            if self.ended:
                break
        os.close(self.fd)
        os.close(self.watch)

    def take_records(self, pending, now):
        p = 0
        if not self.stream and not self.times and pending[:9] == b"CORVREC1\n":
            p = 9
        while len(pending) - p >= 4:
            (n,) = struct.unpack(">I", pending[p:p + 4])
            if len(pending) - p - 4 < n:
                break
            self.stream += pending[p + 4:p + 4 + n]
            self.times.append((len(self.stream), now))
            p += 4 + n
        return pending[p:]

    def arrival(self, offset):
        for end, t in self.times:
            if offset < end:
                return t
        return None

    def parse(self):
        s = self.stream
        p = 12  # "RFB 003.00x\n"
        if len(s) < p:
            return
        if s[:12] == b"RFB 003.003\n":
            p += 4
        else:
            if len(s) < p + 1:
                return
            p += 1 + s[p] + 4  # security types, then the result
        if len(s) < p + 24:
            return
        (name,) = struct.unpack(">I", s[p + 20:p + 24])
        p += 24 + name
        while len(s) > p:
            kind = s[p]
            if kind == 1:  # SetColourMapEntries
                if len(s) < p + 6:
                    return
                (n,) = struct.unpack(">H", s[p + 4:p + 6])
                p += 6 + 6 * n
            elif kind == 2:  # Bell
                p += 1
            elif kind == 3:  # ServerCutText; an extended clipboard message gives its length negated
                if len(s) < p + 8:
                    return
                (n,) = struct.unpack(">i", s[p + 4:p + 8])
                p += 8 + abs(n)
            elif kind == 0:
                if len(s) < p + 4:
                    return
                (rects,) = struct.unpack(">H", s[p + 2:p + 4])
                start, q, pixels = p, p + 4, 0
                for _ in range(rects):
                    if len(s) < q + 12:
                        return
                    _, _, w, h, enc = struct.unpack(">HHHHi", s[q:q + 12])
                    q += 12
                    if enc == 0:
                        q += w * h
                        pixels += w * h
                    elif enc == -308:  # ExtendedDesktopSize: 16 bytes a screen
                        if len(s) < q + 4:
                            return
                        q += 4 + 16 * s[q]
                    elif enc == -239:  # Cursor: pixels and mask
                        q += w * h + (w + 7) // 8 * h
                    elif enc == -240:  # XCursor: colours and two bitmaps
                        q += 6 + 2 * ((w + 7) // 8) * h if w and h else 0
                    elif enc == -224:  # LastRect
                        break
                    elif enc not in (-223, -232):  # DesktopSize and PointerPos carry nothing
                        return
                if len(s) < q:
                    return
                if pixels > 0:
                    self.first, self.done = self.arrival(start), self.arrival(q - 1)
                    return
                p = q
            else:
                return


def main():
    marker, err_path = sys.argv[1], sys.argv[2]
    record = None
    if "--record" in sys.argv[:sys.argv.index("--")]:
        record = RecordReader(sys.argv[sys.argv.index("--record") + 1])
        record.open()
    cmd = sys.argv[sys.argv.index("--") + 1:]
    start = time.monotonic()
    child = subprocess.Popen(cmd, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    reader = None
    if record:
        reader = threading.Thread(target=record.run, daemon=True)
        reader.start()
    marked = None
    with open(err_path, "wb") as err:
        for line in child.stderr:
            if marked is None and marker.encode() in line:
                marked = time.monotonic()
            err.write(line)
    _, status, usage = os.wait4(child.pid, 0)
    end = time.monotonic()
    update, total = -1.0, 0
    if record:
        record.close_own_end()
        reader.join(10)
        if record.first is not None and record.done is not None:
            update = record.done - record.first
        total = record.total
        os.unlink(record.path)
    code = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    print(f"total {end - start:.4f} marked {(end - marked) if marked else -1:.4f} cpu {cpu:.4f} "
          f"maxrss_kb {usage.ru_maxrss} code {code} update {update:.4f} bytes {total}")


if __name__ == "__main__":
    main()
