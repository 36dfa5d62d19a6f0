# What the user types into a register cell and the clicks that follow it reach what they were
# aimed at, in order, while the program's bus work holds the user's input: the simulated drive
# answers slowly, so the register window's reads last long enough for keys and clicks to arrive
# in the middle of them.
# sizes: 1920x1080
import sys
import time

import desktop as d
from desktop import fail_later, stays, text_of, wait_for

REPLY_DELAY_MS = 25
program = sys.argv[1]


def texts(root):
    """The contents of every text box under root, by position (the boxes have no names)."""
    out = {}
    for n in d.walk(root):
        try:
            if n.getRoleName() == "text" and n.getState().contains(d.pyatspi.STATE_SHOWING):
                out[d.extents(n)[:2]] = text_of(n)
        except Exception:
            continue
    return out


def active_window_name():
    return d.xdotool("getactivewindow", "getwindowname").strip()


t0 = time.monotonic()
with d.program_in_folder(program, "vantor-held-input-", env={"VANTOR_SIM_REPLY_DELAY_MS": str(REPLY_DELAY_MS)}) as (proc, work):
    a = d.app()
    main, cycle = d.cycle_reading(a)
    d.click(d.find(main, "Q7k Registers", "push button"))
    regs = d.find(a, "Q7k Motor Registers")
    caption = d.find(regs, "0226h", "label")
    cx, cy, cw, ch = d.extents(caption)
    # the row's cell: the text box beside its address caption
    cell = d.find(regs, role="text", where=lambda n: abs(d.extents(n)[1] - cy) <= 2 and d.extents(n)[0] > cx)
    label = d.find(main, "Layer Setting Services", "label")
    if not wait_for(lambda: text_of(cell) not in ("", "0"), 30):
        d.fail("the 0226h cell shows no value read from the drive")

    print(f"window open at {time.monotonic() - t0:.1f} s", flush=True)

    def bring_up_registers():
        # The main window, clicked last, covers most of the register window: the user brings the
        # register window up by the strip of it that shows.
        if active_window_name() != "Q7k Motor Registers":
            rx, ry, rw, rh = d.extents(regs)
            d.click(regs, dx=rw - 6, dy=rh // 2)
            if not wait_for(lambda: active_window_name() == "Q7k Motor Registers", 10):
                d.fail("the register window does not come up when clicked")

    # Typed in small letters: the drive's value is read back in capitals, so a cell that shows
    # capitals was written and read again, one that keeps small letters is still being edited.
    for n, (value, pause) in enumerate([("b46e", 0.0), ("5a3c", 0.05), ("c0de", 0.1), ("1f2d", 0.15)]):
        before = texts(main)
        bring_up_registers()
        d.click(cell)
        d.keys("ctrl+a")
        d.type_text(value)
        d.keys("Return")
        time.sleep(pause)
        d.click(label)
        want = value.upper()
        if not wait_for(lambda: text_of(cell) == want, 15):
            fail_later(f"trial {n + 1}: 0226h typed {value}, Enter, the main window clicked "
                       f"{int(pause * 1000)} ms later: the cell shows {text_of(cell)!r}, not the drive's {want}")
        after = texts(main)
        # a box that changed and now holds a letter of the value typed
        changed = {k: (before.get(k), v) for k, v in after.items()
                   if before.get(k) != v and any(c.isalpha() and c in v.lower() for c in value)}
        if changed:
            fail_later(f"trial {n + 1}: keys typed into the register cell changed main-window boxes: {changed}")
        if not active_window_name().startswith("Vantor"):
            fail_later(f"trial {n + 1}: after the click on the main window, {active_window_name()!r} is active")
        print(f"trial {n + 1} done at {time.monotonic() - t0:.1f} s", flush=True)

    # Two dump buttons clicked quickly: the first dump runs, the second click is refused while it
    # runs (a dump takes minutes on this slow drive: its caption shows the address being read).
    ram = d.find(main, "Read Ram", "push button")
    renesas = d.find(main, "Read Ram Renesas", "push button")
    rx, ry, rw, rh = d.extents(regs)
    for b in (ram, renesas):
        bx, by, bw, bh = d.extents(b)
        if bx + bw > rx and bx < rx + rw and by + bh > ry and by < ry + rh:
            d.fail(f"{b.name!r} lies under the register window")
    bring_up_registers()
    d.click(cell)
    d.click(ram)
    d.click(renesas)
    if not wait_for(lambda: ram.name.startswith("Read Ram 4"), 10):
        fail_later(f"'Read Ram' clicked first, then 'Read Ram Renesas': the RAM dump did not start "
                   f"(captions {ram.name!r}, {renesas.name!r})")
    # the second click has been taken once its button holds the focus (a button takes it when
    # pressed); its dump must not start then, nor in the turns after it
    if not wait_for(lambda: renesas.getState().contains(d.pyatspi.STATE_FOCUSED), 30):
        fail_later(f"the click on 'Read Ram Renesas' was not taken within 30 s (captions {ram.name!r}, {renesas.name!r})")
    elif not stays(lambda: renesas.name == "Read Ram Renesas", 1.0):
        fail_later(f"the second dump started while the first ran: its caption reads {renesas.name!r}")

d.finish("ok: typed register values and the clicks after them reached their windows, in order")
