#!/usr/bin/python3
"""Records what a real RFB server sends to a client that asks for 8-bit colour-mapped pixels,
and writes it as seed inputs of the two RFB fuzz targets.

usage: record_rfb.py PORT ENCODINGS NAME CORPUS_DIR [SECONDS]
  ENCODINGS   comma-separated SetEncodings list, e.g. 16 or 1,16,6,5,0
  NAME        seeds are written as CORPUS_DIR/rfb_handshake/rec-NAME and
              CORPUS_DIR/rfb_running/rec-NAME
The client speaks 3.8 with security None (or 3.3 when the server offers only that), asks for
a full update, then for incremental ones for SECONDS (default 2).
"""
import socket
import struct
import sys
import time


def recv_exact(s, n, log):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            raise EOFError("server closed")
        data += part
    log.append(data)
    return data


def handshake(s, log):
    version = recv_exact(s, 12, log)
    v33 = not (version.startswith(b"RFB 003.008") or version.startswith(b"RFB 004."))
    s.sendall(b"RFB 003.003\n" if v33 else b"RFB 003.008\n")
    if v33:
        (kind,) = struct.unpack(">I", recv_exact(s, 4, log))
        if kind != 1:
            raise RuntimeError("server wants security type %d" % kind)
    else:
        (n,) = recv_exact(s, 1, log)
        types = recv_exact(s, n, log)
        if 1 not in types:
            raise RuntimeError("server offers no security None: %r" % types)
        s.sendall(b"\x01")
        (result,) = struct.unpack(">I", recv_exact(s, 4, log))
        if result != 0:
            raise RuntimeError("security result %d" % result)
    s.sendall(b"\x01")  # shared
    init = recv_exact(s, 24, log)
    w, h = struct.unpack(">HH", init[:4])
    (name_length,) = struct.unpack(">I", init[20:24])
    recv_exact(s, name_length, log)
    return w, h


def main():
    port, encodings, name, corpus = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 2.0
    encs = [int(e) for e in encodings.split(",")]
    s = socket.create_connection(("127.0.0.1", port))
    log = []
    w, h = handshake(s, log)
    head = b"".join(log)
    # SetPixelFormat: 8 bits per pixel through a colour map; SetEncodings; a full update.
    s.sendall(b"\0\0\0\0" + bytes([8, 8, 0, 0]) + b"\0" * 12)
    s.sendall(b"\x02\0" + struct.pack(">H", len(encs)) + b"".join(struct.pack(">i", e) for e in encs))
    s.sendall(b"\x03\x00" + struct.pack(">HHHH", 0, 0, w, h))
    stream = b""
    end = time.time() + seconds
    s.settimeout(0.2)
    while time.time() < end:
        try:
            part = s.recv(65536)
        except socket.timeout:
            s.sendall(b"\x03\x01" + struct.pack(">HHHH", 0, 0, w, h))
            continue
        if not part:
            break
        stream += part
    s.close()
    # rfb_handshake: no stored password, chunks of 0 (all that arrived), as one piece.
    with open("%s/rfb_handshake/rec-%s" % (corpus, name), "wb") as f:
        f.write(b"\x00" + b"\x00\x00\x00" + head + stream)
    # rfb_running: through RfbReceive at the server's framebuffer size, chunks of 180, 5, the rest.
    with open("%s/rfb_running/rec-%s" % (corpus, name), "wb") as f:
        f.write(b"\x00" + struct.pack(">HH", w, h) + b"\xb4\x05\x00" + stream)
    print("%s: %dx%d, %d bytes after ServerInit" % (name, w, h, len(stream)))


if __name__ == "__main__":
    main()
