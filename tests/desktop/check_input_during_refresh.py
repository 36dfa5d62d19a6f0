# A register window's refresh holds the user's input for one group of transfers only: keys typed
# into the main window while "Q7k Motor Registers" refreshes on a slow drive show within the length
# of one group (replies 120 ms late: under 1 s; 20 ms late: under 200 ms), also while a four-byte
# register row is written (a group is one byte's step, not the row), and unticking "Cycle Reading
# of Indexes" during the refresh shows as fast and stops the reads at the next row (keys typed
# afterwards show at once: nothing holds them any more). The waits are counted beyond the longest
# a key takes to show with no bus work going on (typing and looking take time of their own).
# sizes: 1920x1080
import random
import sys
import time

import desktop as d
from desktop import checked, fail_later, text_of


def wait_for(what, timeout, poll=0.005):
    """Asked often: the waits measured here are short."""
    return d.wait_for(what, timeout, poll)


RUNS = [(120, 1.0, 12), (20, 0.2, 15)]  # reply delay (ms), longest wait allowed (s), keys typed


def longest_but_one(waits):
    """The longest of the waits but one, which the goals are held to: on a machine loaded by other
    work the program now and then waits for a processor, and one key then shows late whatever the
    program does; input held for the bus work makes every key typed during it late."""
    return sorted(waits)[-2] if len(waits) >= 4 else max(waits or [0])


def key_waits(box, count, pause):
    """Types `count` keys into the focused box (a digit, then Backspace, in turn) and returns how
    long each took to show, in seconds."""
    waits = []
    for n in range(count):
        before = text_of(box)
        t0 = time.monotonic()
        d.keys("BackSpace" if n % 2 else "7")
        if not wait_for(lambda: text_of(box) != before, 30):
            fail_later(f"key {n + 1} did not show within 30 s")
            return waits
        waits.append(time.monotonic() - t0)
        time.sleep(random.uniform(0, pause))
    return waits


def row_write(regs, box, idle, goal_s):
    """Enters a value into the four-byte row 023Eh and types keys into the main window's box until
    the row shows the value read back: the row's write (a bracket of five transfers for each of
    its four bytes, some 2.5 s) comes on the window's turn, and keys typed during it wait for one
    byte's step only. The value is typed in small letters, the drive's is read back in capitals."""
    caption = d.find(regs, "023Eh", "label")
    cx, cy = d.extents(caption)[:2]
    cell = d.find(regs, role="text", where=lambda n: abs(d.extents(n)[1] - cy) <= 2 and d.extents(n)[0] > cx)
    rx, ry, rw, rh = d.extents(regs)
    d.click(regs, dx=rw - 6, dy=rh // 2)  # the register window up, by the strip of it that shows
    d.click(cell)
    d.keys("ctrl+a")
    d.type_text("1a2b3c4d")
    d.keys("Return")
    d.click(box)
    written = lambda: text_of(cell) == "1A2B3C4D"
    keys = []  # (typed at, wait), seconds
    shown_at = None
    end = time.monotonic() + 60
    n = 0
    while shown_at is None and time.monotonic() < end:
        before = text_of(box)
        t0 = time.monotonic()
        d.keys("BackSpace" if n % 2 else "7")
        n += 1
        if not wait_for(lambda: text_of(box) != before, 30):
            fail_later(f"a key typed while a row waited to be written did not show within 30 s")
            return
        keys.append((t0, time.monotonic() - t0))
        pause_end = time.monotonic() + random.uniform(0, 0.3)
        while time.monotonic() < pause_end:
            if written():
                shown_at = time.monotonic()
                break
            time.sleep(0.01)
        if shown_at is None and written():
            shown_at = time.monotonic()
    if shown_at is None:
        fail_later(f"the row 023Eh entered as 1a2b3c4d shows {text_of(cell)!r} after 60 s, not 1A2B3C4D")
        return
    waits = [w for _, w in keys]
    # The write ends some eight transfers (the row's read-back) before the capitals show, and
    # lasts some twenty transfers: the keys typed in that stretch came during the write.
    during = [w for t, w in keys if shown_at - 3.6 <= t <= shown_at - 0.9]
    median = lambda v: sorted(v)[len(v) // 2] * 1000 if v else 0
    print(f"row write: {len(waits)} keys from the entry to its read-back, longest wait {max(waits) * 1000:.0f} ms, "
          f"median {median(waits):.0f} ms; {len(during)} of them during the write: longest "
          f"{max(during or [0]) * 1000:.0f} ms, median {median(during):.0f} ms", flush=True)
    if longest_but_one(waits) - idle >= goal_s:
        fail_later(f"keys typed while a register row was written took up to {longest_but_one(waits) * 1000:.0f} ms "
                   f"to show, the longest but one (goal under {goal_s * 1000:.0f} ms)")


def run(program, delay_ms, goal_s, count):
    with d.program_in_folder(program, "vantor-refresh-input-", env={"VANTOR_SIM_REPLY_DELAY_MS": str(delay_ms)}) as (proc, work):
        a = d.app()
        main = d.find(a, where=lambda n: n.getRoleName() in ("frame", "filler") and n.name.startswith("Vantor"))
        d.click(d.find(main, "CAN_Init", "push button"))
        button = d.find(main, "Set Node Id To", "push button")
        bx, by, bw, bh = d.extents(button)
        box = d.find(main, role="text", where=lambda n: abs(d.extents(n)[1] - by) <= bh and d.extents(n)[0] > bx)
        d.click(box)
        if not wait_for(lambda: box.getState().contains(d.pyatspi.STATE_FOCUSED), 30, 0.01):
            d.fail("the 'Set Node Id To' box does not take the focus")
        idle = max(key_waits(box, 6, 0.1) or [0])
        print(f"{delay_ms} ms replies: with no bus work a key takes up to {idle * 1000:.0f} ms to show", flush=True)
        cycle = d.find(main, "Cycle Reading of Indexes", "check box")
        if not checked(cycle):
            d.click(cycle)
        if not wait_for(lambda: checked(cycle), 5):
            d.fail("'Cycle Reading of Indexes' does not tick")
        d.click(d.find(main, "Q7k Registers", "push button"))
        regs = d.window(a, "Q7k Motor Registers")
        caption = d.find(regs, "0200h", "label")
        cx, cy = d.extents(caption)[:2]
        first = d.find(regs, role="text", where=lambda n: abs(d.extents(n)[1] - cy) <= 2 and d.extents(n)[0] > cx)
        # the window's refresh has read its first row: the refresh runs
        if not wait_for(lambda: text_of(first) not in ("", "0"), 60, 0.05):
            d.fail("the register window shows no value read from the drive")
        d.click(box)
        waits = key_waits(box, count, 0.3)
        longest = max(waits) if waits else 0
        print(f"{delay_ms} ms replies: {len(waits)} keys, longest wait {longest * 1000:.0f} ms, "
              f"median {sorted(waits)[len(waits) // 2] * 1000:.0f} ms" if waits else "no keys", flush=True)
        if longest_but_one(waits) - idle >= goal_s:
            fail_later(f"{delay_ms} ms replies: keys typed during the refresh took up to {longest_but_one(waits) * 1000:.0f} ms "
                       f"to show, the longest but one (goal under {goal_s * 1000:.0f} ms)")

        if delay_ms >= 100:
            row_write(regs, box, idle, goal_s)

            # The user unticks cycle reading during the refresh.
            d.click(box)
            d.click(cycle)
            t0 = time.monotonic()
            if not wait_for(lambda: not checked(cycle), 30):
                fail_later("'Cycle Reading of Indexes' does not untick")
            shown = time.monotonic() - t0
            print(f"untick shown after {shown * 1000:.0f} ms", flush=True)
            if shown - idle >= goal_s:
                fail_later(f"unticking cycle reading took {shown * 1000:.0f} ms to show (goal under {goal_s * 1000:.0f} ms)")
            # The reads stop at the next row: a row's group is over within the goal, and then
            # nothing holds the keys.
            time.sleep(goal_s + 0.2)
            d.click(box)
            after = key_waits(box, 6, 0.2)
            late = longest_but_one(after)
            print(f"keys after the untick: longest wait {max(after or [0]) * 1000:.0f} ms, the longest but one "
                  f"{late * 1000:.0f} ms", flush=True)
            if late - idle >= 0.1:
                fail_later(f"after unticking cycle reading a key still took {late * 1000:.0f} ms to show: "
                           f"the register window went on reading")


program = sys.argv[1]
random.seed(39)
t0 = time.monotonic()
for delay_ms, goal_s, count in RUNS:
    run(program, delay_ms, goal_s, count)
    print(f"run at {delay_ms} ms done at {time.monotonic() - t0:.1f} s", flush=True)
d.finish("ok: keys and the untick reached the main window within one row's transfers")
