#!/usr/bin/python3
"""A misbehaving SSH server on 127.0.0.1 for the fault tests: one scenario per run.

usage: fault_ssh_server.py PORT SCENARIO [LOG]
  kex-close   identification lines, the server's KEXINIT, the client's KEXINIT and
              KEXDH_INIT read, then the connection is closed in the middle of the exchange
Writes "ready" to stdout once listening; events go to LOG. Serves one connection.
"""
import os
import socket
import struct
import sys
import time


def log(path, text):
    if path:
        with open(path, "a") as f:
            f.write(text + "\n")


def string(b):
    return struct.pack(">I", len(b)) + b


def packet(payload):
    padding = 8 - (len(payload) + 5) % 8
    if padding < 4:
        padding += 8
    return struct.pack(">IB", len(payload) + padding + 1, padding) + payload + os.urandom(padding)


def kexinit():
    names = [b"diffie-hellman-group1-sha1", b"ssh-dss", b"3des-cbc", b"3des-cbc", b"hmac-sha1",
             b"hmac-sha1", b"none", b"none", b"", b""]
    return b"\x14" + os.urandom(16) + b"".join(string(n) for n in names) + b"\x00" + struct.pack(">I", 0)


def read_line(c):
    line = b""
    while not line.endswith(b"\n"):
        part = c.recv(1)
        if not part:
            raise EOFError
        line += part
    return line


def read_packets(c, count, limit):
    """Reads count clear packets (or gives up after limit seconds); their message numbers."""
    c.settimeout(limit)
    buf = b""
    numbers = []
    while len(numbers) < count:
        while len(buf) >= 5:
            (length,) = struct.unpack(">I", buf[:4])
            if len(buf) < 4 + length:
                break
            numbers.append(buf[5])
            buf = buf[4 + length:]
        if len(numbers) >= count:
            break
        part = c.recv(65536)
        if not part:
            raise EOFError
        buf += part
    return numbers


def scenario_kex_close(c, logpath):
    c.sendall(b"SSH-2.0-FaultServer_1.0\r\n")
    client = read_line(c)
    log(logpath, "client identification %r" % client)
    c.sendall(packet(kexinit()))
    numbers = read_packets(c, 2, 10)
    log(logpath, "client packets %r" % numbers)
    time.sleep(0.3)
    log(logpath, "closing in the key exchange")


SCENARIOS = {"kex-close": scenario_kex_close}


def main():
    port, scenario = int(sys.argv[1]), sys.argv[2]
    logpath = sys.argv[3] if len(sys.argv) > 3 else None
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(1)
    print("ready", flush=True)
    c, _ = srv.accept()
    try:
        SCENARIOS[scenario](c, logpath)
    except (EOFError, OSError) as e:
        log(logpath, "connection ended early: %r" % e)
    finally:
        c.close()
        srv.close()


if __name__ == "__main__":
    main()
