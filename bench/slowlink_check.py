#!/usr/bin/python3
"""Checks bench/slowlink_relay itself: the round trip of one byte each way, then the rate of a
bulk stream from the server side over 5 s, through a relay started here on 127.0.0.1.

usage: slowlink_check.py RELAY RATE_BITS_PER_S DELAY_MS
"""
import socket
import subprocess
import sys
import threading
import time

relay, rate, delay = sys.argv[1], sys.argv[2], sys.argv[3]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
proc = subprocess.Popen([relay, str(port), str(server.getsockname()[1]), rate, delay], stdout=subprocess.PIPE, text=True)
try:
    proc.stdout.readline()
    viewer = socket.create_connection(("127.0.0.1", port))
    far, _ = server.accept()
    trips = []
    for _ in range(11):
        start = time.monotonic()
        viewer.sendall(b"x")
        far.recv(1)
        far.sendall(b"y")
        viewer.recv(1)
        trips.append(time.monotonic() - start)

    def bulk():
        try:
            while True:
                far.sendall(b"z" * 65536)
        except OSError:
            pass

    threading.Thread(target=bulk, daemon=True).start()
    start, got = time.monotonic(), 0
    while time.monotonic() - start < 5:
        got += len(viewer.recv(65536))
    print(f"round trip {sorted(trips)[5] * 1000:.1f} ms, rate {got * 8 / (time.monotonic() - start) / 1e6:.2f} Mbit/s")
finally:
    proc.terminate()
    proc.wait()
