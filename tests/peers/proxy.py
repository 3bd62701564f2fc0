#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 for fault tests.

usage: proxy.py LISTEN_PORT TARGET_PORT [--drop-first SECONDS] [--byte-at-a-time] [--client-log FILE]
  --drop-first S     the first connection is closed S seconds after it was accepted
  --byte-at-a-time   server-to-client bytes are passed one at a time
  --client-log FILE  client-to-server bytes of every connection are appended to FILE as passed
Writes "ready" to stdout once listening.
"""
import select
import socket
import sys
import threading
import time


def pump(a, b, one_byte, deadline, client_log=None):
    try:
        while True:
            timeout = None if deadline is None else deadline - time.time()
            if timeout is not None and timeout <= 0:
                break
            r, _, _ = select.select([a, b], [], [], timeout)
            if not r:
                break
            for s in r:
                data = s.recv(1 if (one_byte and s is b) else 65536)
                if not data:
                    return
                if client_log is not None and s is a:
                    client_log.write(data)
                    client_log.flush()
                (b if s is a else a).sendall(data)
    except OSError:
        pass
    finally:
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()
        print("closed", flush=True)


def main():
    listen_port, target_port = int(sys.argv[1]), int(sys.argv[2])
    drop_first = None
    one_byte = "--byte-at-a-time" in sys.argv
    if "--drop-first" in sys.argv:
        drop_first = float(sys.argv[sys.argv.index("--drop-first") + 1])
    client_log = None
    if "--client-log" in sys.argv:
        client_log = open(sys.argv[sys.argv.index("--client-log") + 1], "ab")
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", listen_port))
    srv.listen(8)
    print("ready", flush=True)
    count = 0
    while True:
        client, _ = srv.accept()
        upstream = socket.create_connection(("127.0.0.1", target_port))
        deadline = time.time() + drop_first if (count == 0 and drop_first is not None) else None
        count += 1
        print(f"accepted {count}", flush=True)
        threading.Thread(target=pump, args=(client, upstream, one_byte, deadline, client_log), daemon=True).start()


if __name__ == "__main__":
    main()
