#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 that delays each direction by a set time, like a long link.

usage: delay_proxy.py LISTEN_PORT TARGET_PORT DELAY_MS [--limit BYTES] [--rate BYTES_PER_S]
                      [--log-up FILE] [--log-down FILE]
  Every chunk read from one side is written to the other DELAY_MS after it was read, in order.
  At most BYTES (default 8 MiB) wait in each direction; reading stops while that many do, so a
  side that outruns the other is held back as a real link would hold it. With --rate each
  direction passes at most BYTES_PER_S (in pieces of 1 KiB, each when the previous ones have
  had their time), else the bandwidth is not limited. --log-up appends every byte from the
  client to FILE, --log-down every byte from the server. Writes "ready" to stdout once listening, "accepted N" for each connection.
"""
import asyncio
import collections
import sys
import time


class Pipe:
    """One direction of one connection: chunks with the time they are due."""

    def __init__(self, reader, writer, delay, limit, rate=0, log=None):
        self.reader, self.writer = reader, writer
        self.delay, self.limit = delay, limit
        self.rate, self.log = rate, log
        self.free_at = 0.0  # with a rate: when the link has sent what it was given
        self.queue = collections.deque()
        self.queued = 0
        self.changed = asyncio.Event()
        self.ended = False

    async def read_side(self):
        try:
            while True:
                while self.queued >= self.limit:
                    self.changed.clear()
                    await self.changed.wait()
                data = await self.reader.read(262144)
                if not data:
                    break
                if self.log:
                    self.log.write(data)
                    self.log.flush()
                self.queue.append((time.monotonic() + self.delay, data))
                self.queued += len(data)
                self.changed.set()
        except (ConnectionError, OSError):
            pass
        self.ended = True
        self.changed.set()

    async def write_side(self):
        try:
            while True:
                while not self.queue and not self.ended:
                    self.changed.clear()
                    await self.changed.wait()
                if not self.queue:
                    break
                due, data = self.queue[0]
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                self.queue.popleft()
                await self.send(data)
                self.queued -= len(data)
                self.changed.set()
            self.writer.write_eof()
        except (ConnectionError, OSError):
            pass


    async def send(self, data):
        if not self.rate:
            self.writer.write(data)
            await self.writer.drain()
            return
        for at in range(0, len(data), 1024):
            piece = data[at:at + 1024]
            wait = self.free_at - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            self.free_at = max(self.free_at, time.monotonic()) + len(piece) / self.rate
            self.writer.write(piece)
            await self.writer.drain()


async def close(writer):
    try:
        writer.close()
        await writer.wait_closed()
    except (ConnectionError, OSError):
        pass


async def serve(target_port, delay, limit, rate, logs, count, client_reader, client_writer):
    count[0] += 1
    print(f"accepted {count[0]}", flush=True)
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        await close(client_writer)
        return
    up = Pipe(client_reader, server_writer, delay, limit, rate, logs[0])
    down = Pipe(server_reader, client_writer, delay, limit, rate, logs[1])
    tasks = [asyncio.ensure_future(t) for t in (up.read_side(), up.write_side(), down.read_side(), down.write_side())]
    # Either side closing ends the connection once what was read from it has been passed on.
    done, _ = await asyncio.wait(tasks[1::2], return_when=asyncio.FIRST_COMPLETED)
    for t in tasks:
        t.cancel()
    await close(client_writer)
    await close(server_writer)
    print("closed", flush=True)


async def main():
    listen_port, target_port = int(sys.argv[1]), int(sys.argv[2])
    delay = float(sys.argv[3]) / 1000.0
    limit = 8 * 1024 * 1024
    if "--limit" in sys.argv:
        limit = int(sys.argv[sys.argv.index("--limit") + 1])
    rate = 0
    if "--rate" in sys.argv:
        rate = int(sys.argv[sys.argv.index("--rate") + 1])
    logs = [None, None]
    for i, name in enumerate(("--log-up", "--log-down")):
        if name in sys.argv:
            logs[i] = open(sys.argv[sys.argv.index(name) + 1], "ab")
    count = [0]
    server = await asyncio.start_server(
        lambda r, w: serve(target_port, delay, limit, rate, logs, count, r, w), "127.0.0.1", listen_port,
        reuse_address=True)
    print("ready", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
