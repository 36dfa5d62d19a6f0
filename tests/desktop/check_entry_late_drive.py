# Every register entry confirmed with Return is written and shown, whatever the user clicks next,
# against a drive of its own (tests/desktop/register_drive.py) on the virtual bus the program serves,
# answering 100 ms late: "Q7k Motor Registers" open and cycle reading on, the user clicks the 0282h
# cell, selects all, types a value, presses Return and clicks the main window's "Read Ram". After
# the dump the drive must hold the value at 0282h/0283h (5302h sub 2 written after sub 1 selected
# each byte) and the cell must show it.
# The trials take turns at where the click comes: "version read", while the tick reads the firmware
# version just before the register window's turn (the click runs the dump there; cut in half by it,
# the read once ended without a version, and the turn then wrote only the entry's selections);
# "random", 0 to 250 ms after Return at a random point of the cycle, as the user did; "row", with
# the keys coming while the row itself is read; "turn before", 0 to 250 ms after Return in the turn
# just before the register window's. CI runs the first trial only (the check then takes about 90 s:
# a trial waits for the dump, 12-30 s, and for the register window's next turn);
# VANTOR_ENTRY_TRIALS=30 runs more, VANTOR_ENTRY_AIMS=random,row picks the aims.
# sizes: 2560x1440
import os
import random
import shutil
import socket
import sys
import tempfile
import time

import desktop as d
from desktop import fail_later, failures, text_of, wait_for
from register_drive import RegisterDrive

ROW = 0x0282
TRIALS = int(os.environ.get("VANTOR_ENTRY_TRIALS", "1"))
PAUSES = [0.0, 0.05, 0.1, 0.15, 0.25]
AIMS = os.environ.get("VANTOR_ENTRY_AIMS", "version read,random,row,turn before").split(",")
program = sys.argv[1]
seed = int(os.environ.get("VANTOR_ENTRY_SEED", "39"))
random.seed(seed)

sock = socket.socket()
sock.bind(("127.0.0.1", 0))
port = sock.getsockname()[1]
sock.close()
drive = RegisterDrive(port, delay_ms=100)
drive.memory[ROW], drive.memory[ROW + 1] = 0x8F, 0x19
drive.start()
work = tempfile.mkdtemp(prefix="vantor-entry-late-drive-")
proc = d.start(program, args=["--adapter", f"virtualcan:tcp://127.0.0.1:{port}/can0"], cwd=work)


def selects(since, address=None):
    """Times the program selected a data-space address (5302h sub 1) since a moment."""
    return [t for t, c, i, s, v in list(drive.log) if t >= since and i == 0x5302 and s == 1 and c & 0xE0 == 0x20
            and (address is None or v == address)]


def version_reads(since):
    return [t for t, c, i, s, v in list(drive.log) if t >= since and i == 0x100A and c == 0x40]


def data_writes(since, address):
    return [w for w in drive.downloads(since) if w.index == 0x5302 and w.sub == 2 and w.address == address]


def wait_until(what, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if what():
            return True
        time.sleep(0.002)
    return False


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


t0 = time.monotonic()
lost = 0
try:
    a = d.app()
    main, cycle = d.cycle_reading(a)
    d.click(d.find(main, "Q7k Registers", "push button"))
    regs = d.window(a, "Q7k Motor Registers")
    caption = d.find(regs, "0282h", "label")
    cx, cy = d.extents(caption)[:2]
    cell = d.find(regs, role="text", where=lambda n: abs(d.extents(n)[1] - cy) <= 2 and d.extents(n)[0] > cx)
    ram = d.find(main, "Read Ram", "push button")
    if not wait_for(lambda: text_of(cell) == "198F", 90):
        d.fail(f"the 0282h cell shows {text_of(cell)!r}, not the drive's 198F")
    if overlaps(d.extents(regs), d.extents(main)):
        # the user puts the register window beside the main window, so that one click on a
        # cell reaches it whichever window is on top
        frame = next(w["frame"] for w in d.managed_windows() if w["title"] == "Q7k Motor Registers")
        mx, my, mw, mh = d.extents(main)
        d.drag(frame, mx + mw + 10 - frame[0], 0)
        wait_for(lambda: not overlaps(d.extents(regs), d.extents(main)), 10)
    if overlaps(d.extents(cell), d.extents(main)) or overlaps(d.extents(ram), d.extents(regs)):
        d.fail("the main window and the register window cover each other's controls")
    ram_at = d.extents(ram)
    print(f"register window shows 198F at {time.monotonic() - t0:.1f} s", flush=True)

    # the program's turns take some 25 s a cycle on this drive: the register window's pass (from
    # 0200h to 0285h) 15 s, the main window's 3 s, 29 version reads 6 s
    cycle_s = 30

    for n in range(TRIALS):
        value = "091e" if drive.word(ROW) == 0x198F else "198f"  # what the drive does not hold
        pause = PAUSES[n % len(PAUSES)]
        aim = AIMS[(n // len(PAUSES) + n) % len(AIMS)]
        if aim == "random":
            time.sleep(random.uniform(0, 25))
        elif aim == "row":
            # the row before it is being read: the keys come during the row's own read
            since = time.monotonic()
            wait_until(lambda: selects(since, ROW - 1), cycle_s + 10)
            time.sleep(random.uniform(0, 0.5))
        else:
            # the turn just before the register window's: the pass starts after the version read
            # of its turn, the 29th after the last pass
            since = time.monotonic()
            wait_until(lambda: selects(since, 0x0285), cycle_s + 10)
            end = selects(since, 0x0285)[-1] if selects(since, 0x0285) else since
            # (the typing takes about two version reads)
            wait_until(lambda: len(version_reads(end)) >= (28 if aim == "turn before" else 26), cycle_s + 10)
            if aim == "turn before":
                time.sleep(random.uniform(0, 0.2))
        t_start = time.monotonic()
        d.click(cell)
        d.keys("ctrl+a")
        d.type_text(value)
        d.keys("Return")
        t_return = time.monotonic()
        # the pointer goes to the button while the user types
        bx, by, bw, bh = ram_at
        d.xdotool("mousemove", "--sync", bx + bw // 2, by + bh // 2)
        if aim == "version read":
            # the click comes while the version read of the register window's turn waits
            if len(version_reads(end)) >= 29:
                print(f"trial {n + 1}: the typing took too long, the click comes after the version read", flush=True)
            wait_until(lambda: len(version_reads(end)) >= 29, 5)
            time.sleep(pause / 5)
        else:
            time.sleep(max(0.0, t_return + pause - time.monotonic()))
        d.xdotool("click", 1)
        t_click = time.monotonic()
        want = value.upper()
        dumped = wait_for(lambda: ram.name.startswith("Read Ram 4"), 30) and wait_for(lambda: not ram.name[9:10].isdigit(), 300)
        t_dump = time.monotonic()
        # where the dump came in: the requests before its first
        log = list(drive.log)
        at = next((k for k, (t, c, i, s2, v) in enumerate(log) if t >= t_start and i == 0x5302 and s2 == 1
                   and c & 0xE0 == 0x20 and v == 0x1000), None)
        around = [] if at is None else [f"{i:04X}.{s2}" + (f"={v:X}" if c & 0xE0 == 0x20 else "")
                                        for t, c, i, s2, v in log[max(0, at - 4):at + 3]]
        written = wait_until(lambda: drive.word(ROW) == int(value, 16) and text_of(cell) == want, cycle_s + 15)
        writes = data_writes(t_start, ROW)
        first_write = writes[0].t - t_return if writes else None
        print(f"trial {n + 1} ({aim}, click {int(pause * 1000)} ms after Return): "
              f"dump {'over' if dumped else 'NOT over'} after {t_dump - t_click:.1f} s, "
              f"first data write at 0282h {'none' if first_write is None else f'{first_write:.2f} s'} after Return, "
              f"drive holds {drive.word(ROW):04X}, cell {text_of(cell)!r}; requests around the dump's first: {around}", flush=True)
        if not written:
            lost += 1
            vr = [f"{t - t_return:+.2f}" for t in version_reads(t_return - 3) if t < t_click + 1]
            sel = [f"{t - t_return:+.2f}" for t in selects(t_return - 3, ROW) if t < t_click + 1]
            fail_later(f"trial {n + 1}: {value} typed into 0282h, Return, 'Read Ram' {int(pause * 1000)} ms later "
                       f"({aim}): the drive holds {drive.word(ROW):04X} and the cell shows {text_of(cell)!r} "
                       f"(data writes at 0282h: {len(writes)}; version reads around Return: {vr}; 0282h selected: {sel})")
finally:
    proc.kill()
    proc.wait()
    drive.stop()
    shutil.rmtree(work, ignore_errors=True)

print(f"{TRIALS} trials, {lost} entries lost; objects the drive did not know: "
      f"{', '.join(f'{i:04X}h.{s}' for i, s in sorted(drive.unknown))}", flush=True)
if failures:
    sys.exit(1)
print("ok: every register entry confirmed with Return was written to the drive and shown")
