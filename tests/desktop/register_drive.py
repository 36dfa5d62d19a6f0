"""A register drive of its own on a virtual CAN bus: a CANopen node that is none of the program's
simulated drive. It joins the bus the program serves (the line protocol of Qt's virtualcan plugin:
"connect:CHANNEL", then "CHANNEL:ID#FLAGS#HEXDATA" out and "ID#FLAGS#HEXDATA" in, the id decimal)
and answers SDO requests late, each its own delay after it came, in the order they came:
expedited uploads and downloads of the objects in its table, a segmented upload of its version
text (100Ah), an abort (06020000h, no such object) for every other object. The
register-window objects reach a memory: 5302h sub 1 selects a 16-bit address and sub 2 reads or
writes its byte, 5303h sub 1 a 32-bit address and subs 2, 3, 4 its byte, word or long; 5007h.0
holds the access code. Every request is logged (drive.log) and every download it takes recorded
(drive.writes), each with the time it came.

    drive = RegisterDrive(port, delay_ms=100)
    drive.memory[0x0282] = 0x8F; drive.memory[0x0283] = 0x19
    drive.start()        # a thread of its own, joins the bus as soon as it is served
    ...
    drive.writes          # [Download(...)], in the order they came
    drive.stop()

Run as a script it serves until ended, printing every download:
    python3 register_drive.py PORT [DELAY_MS]
"""
import collections
import heapq
import select
import socket
import sys
import threading
import time

NO_OBJECT = 0x06020000
NO_SUB = 0x06090011
UNKNOWN_COMMAND = 0x05040001

Download = collections.namedtuple("Download", "t index sub value size address")


class RegisterDrive:
    def __init__(self, port, node=0x41, delay_ms=100, channel="can0", version="V7.23.4", factory_config=0,
                 quick_from=0x1000):
        """Replies come delay_ms after their request; those to reads and writes of register
        addresses from quick_from on (a memory dump's) at once, so that a dump is over in
        seconds."""
        self.port, self.node, self.delay, self.channel = port, node, delay_ms / 1000.0, channel
        self.quick_from = quick_from
        self.memory = bytearray(0x10000)   # the 16-bit data space of 5302h
        self.wide = {}                     # the 32-bit memory space of 5303h, by byte address
        self.address = {0x5302: 0, 0x5303: 0}
        self.version = version.encode("latin-1")
        # (index, sub): [size, value]; the main window's rows and what each turn reads
        self.objects = {(i, s): [size, 0] for i, s, size in [
            (0x60FF, 0, 4), (0x6064, 0, 4), (0x606C, 0, 4), (0x6081, 0, 4), (0x6082, 0, 4), (0x6083, 0, 4),
            (0x2204, 0, 1), (0x2205, 0, 1), (0x6040, 0, 2), (0x6041, 0, 2), (0x5300, 0, 2), (0x607A, 0, 4),
            (0x6084, 0, 4), (0x6085, 0, 4), (0x5231, 0, 4), (0x6062, 0, 4), (0x6071, 0, 2), (0x2206, 1, 1),
            (0x2206, 2, 2), (0x607C, 0, 4), (0x6060, 0, 1), (0x6061, 0, 1), (0x5246, 0, 2), (0x5001, 1, 4),
            (0x5007, 0, 2), (0x1000, 0, 4), (0x1001, 0, 1)]}
        self.objects[(0x5001, 1)][1] = factory_config
        self.objects[(0x6041, 0)][1] = 0x0250
        self.writes = []        # every download taken, in order
        self.log = []           # every request: (time, command byte, index, sub, 4 data bytes as a number)
        self.requests = 0       # requests answered
        self.unknown = collections.Counter()  # (index, sub) aborted as no such object
        self._upload = None     # the segmented upload going on: [data, offset, toggle]
        self._due = []          # (time, seq, frame text)
        self._seq = 0
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._thread = None
        self.joined = threading.Event()

    # --- the bus ---------------------------------------------------------------------------------

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        if self._thread:
            self._thread.join(5)

    def _connect(self):
        while not self._stop.is_set():
            try:
                s = socket.create_connection(("127.0.0.1", self.port), timeout=1)
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                s.sendall(f"connect:{self.channel}\n".encode())
                return s
            except OSError:
                time.sleep(0.1)
        return None

    def _run(self):
        s = self._connect()
        if s is None:
            return
        self.joined.set()
        buf = b""
        try:
            while not self._stop.is_set():
                now = time.monotonic()
                wait = 0.2
                if self._due:
                    wait = max(0.0, min(wait, self._due[0][0] - now))
                r, _, _ = select.select([s], [], [], wait)
                if r:
                    try:
                        data = s.recv(65536)
                    except OSError:
                        return
                    if not data:
                        return
                    buf += data
                    while b"\n" in buf:
                        line, buf = buf.split(b"\n", 1)
                        self._take(line.decode("latin-1").strip(), time.monotonic())
                now = time.monotonic()
                out = []
                while self._due and self._due[0][0] <= now:
                    out.append(heapq.heappop(self._due)[2])
                if out:
                    s.sendall("".join(f"{self.channel}:{f}\n" for f in out).encode())
        finally:
            s.close()

    def _take(self, line, now):
        parts = line.split("#")
        if len(parts) != 3 or "R" in parts[1]:
            return
        try:
            cob, data = int(parts[0]), bytes.fromhex(parts[2])
        except ValueError:
            return
        if cob != 0x600 + self.node or len(data) != 8:
            return
        with self._lock:
            self.log.append((now, data[0], data[1] | (data[2] << 8), data[3], int.from_bytes(data[4:], "little")))
        reply, slow = self._answer(data, now)
        if reply is None:
            return
        due = now + (self.delay if slow else 0.0)
        self._seq += 1
        heapq.heappush(self._due, (due, self._seq, f"{0x580 + self.node}##{reply.hex().upper()}"))
        self.requests += 1

    # --- the SDO server --------------------------------------------------------------------------

    @staticmethod
    def _abort(index, sub, code):
        return bytes([0x80, index & 0xFF, index >> 8, sub]) + code.to_bytes(4, "little")

    def _fast(self, index):
        return index in (0x5302, 0x5303) and self.address[index] >= self.quick_from

    def _answer(self, d, now):
        cmd, index, sub = d[0], d[1] | (d[2] << 8), d[3]
        ccs = cmd >> 5
        if ccs == 4:  # the client ends a transfer
            self._upload = None
            return None, True
        if ccs == 3:  # an upload segment
            if self._upload is None:
                return self._abort(0, 0, UNKNOWN_COMMAND), True
            data, offset, toggle = self._upload
            chunk = data[offset:offset + 7]
            offset += len(chunk)
            last = offset >= len(data)
            self._upload = None if last else [data, offset, toggle ^ 0x10]
            return bytes([(cmd & 0x10) | ((7 - len(chunk)) << 1) | (1 if last else 0)]) + chunk.ljust(7, b"\0"), True
        if ccs == 2:  # upload
            slow = not self._fast(index)
            if (index, sub) == (0x100A, 0):
                self._upload = [self.version, 0, 0]
                return bytes([0x41, d[1], d[2], sub]) + len(self.version).to_bytes(4, "little"), slow
            got = self._read(index, sub)
            if got is None:
                self.unknown[(index, sub)] += 1
                return self._abort(index, sub, NO_OBJECT), slow
            size, value = got
            return bytes([0x43 | ((4 - size) << 2), d[1], d[2], sub]) + (value & 0xFFFFFFFF).to_bytes(4, "little"), slow
        if ccs == 1:  # expedited download
            if not (cmd & 0x02):
                return self._abort(index, sub, UNKNOWN_COMMAND), True
            size = 4 - ((cmd >> 2) & 3) if cmd & 0x01 else 4
            value = int.from_bytes(d[4:4 + size], "little")
            slow = not self._fast(index)
            address = self.address.get(index) if index in (0x5302, 0x5303) and sub >= 2 else None
            with self._lock:
                self.writes.append(Download(now, index, sub, value, size, address))
            if not self._write(index, sub, value, size):
                self.unknown[(index, sub)] += 1
                return self._abort(index, sub, NO_OBJECT), slow
            return bytes([0x60, d[1], d[2], sub, 0, 0, 0, 0]), slow
        return self._abort(index, sub, UNKNOWN_COMMAND), True

    def _read(self, index, sub):
        if index == 0x5302:
            a = self.address[index] & 0xFFFF
            return (2, a) if sub == 1 else (1, self.memory[a]) if sub == 2 else None
        if index == 0x5303:
            a = self.address[index]
            n = {2: 1, 3: 2, 4: 4}.get(sub)
            if sub == 1:
                return 4, a
            if n is None:
                return None
            return n, sum(self.wide.get(a + i, 0) << (8 * i) for i in range(n))
        return self.objects.get((index, sub))

    def _write(self, index, sub, value, size):
        if index in (0x5302, 0x5303):
            if sub == 1:
                self.address[index] = value
                return True
            if index == 0x5302 and sub == 2:
                self.memory[self.address[index] & 0xFFFF] = value & 0xFF
                return True
            n = {2: 1, 3: 2, 4: 4}.get(sub) if index == 0x5303 else None
            if n is None:
                return False
            for i in range(n):
                self.wide[self.address[index] + i] = (value >> (8 * i)) & 0xFF
            return True
        o = self.objects.get((index, sub))
        if o is None:
            return False
        o[1] = value
        return True

    # --- what the check asks ---------------------------------------------------------------------

    def word(self, address):
        return self.memory[address] | (self.memory[address + 1] << 8)

    def downloads(self, since=0.0):
        with self._lock:
            return [w for w in self.writes if w.t >= since]


if __name__ == "__main__":
    drive = RegisterDrive(int(sys.argv[1]), delay_ms=float(sys.argv[2]) if len(sys.argv) > 2 else 100).start()
    seen = 0
    try:
        while True:
            time.sleep(0.5)
            for w in drive.downloads()[seen:]:
                print(f"{w.t:.3f} {w.index:04X}h.{w.sub} = {w.value:X}" + (f" at {w.address:04X}h" if w.address is not None else ""),
                      flush=True)
            seen = len(drive.writes)
    except KeyboardInterrupt:
        drive.stop()
