# Two monitors side by side: windows are kept on the monitor they stand on, not pulled onto the
# first. The main window dragged onto the second monitor stays there while its values change, and
# opens there again on the next start (its place kept in the settings file); a window dragged onto
# the second monitor stays there while its values widen it. A window dragged onto a monitor smaller
# than it ("Hybrid Registers" and "Q7k Motor Registers", and the main window, on a 1280x720 one)
# fits that monitor and scrolls; the user can make it smaller still, and it stays so. The fit waits
# until the user has let the window be: dropped on the smaller monitor and grabbed again at once by
# its title bar, held there and dragged back, the window stays under the pointer at its size.
# sizes: 1366x768+1366x768 1920x1080+1280x720
import re
import subprocess
import sys
import tempfile
import threading
import time

import desktop as d
import windows_on_screen as wos
from check_window_placement import Check, near, scrolls, wait_still

VALUES_S = 60  # the longest the drive's first values may take to show (a loaded machine)
FIT_S = 15     # the longest a window dropped on a monitor smaller than it may take to fit it
SMALL = (700, 500)  # the size the user makes a window on the smaller monitor


def on(frame, monitor):
    return wos.inside(frame, monitor)


def larger(frame, monitor):
    return frame[2] > monitor[2] or frame[3] > monitor[3]


def texts(node, role):
    """The names of the showing controls of the role under node ("label"), or their texts ("text")."""
    out = []
    for n in wos.controls(node):
        try:
            if n.getRoleName() == role:
                out.append(d.text_of(n) if role == "text" else n.name)
        except Exception:
            continue
    return out


def resize_by_corner(frame, w, h):
    """Drags the bottom right corner of the window's frame (the window manager's grip there) until
    the client area is w x h, as a user resizes a window with the mouse. frame: the window's frames
    (managed_windows)."""
    fx, fy, fw, fh = frame["frame"]
    x, y = fx + fw - 3, fy + fh - 2
    dx, dy = w - frame["client"][2], h - frame["client"][3]
    d.xdotool("mousemove", "--sync", x, y)
    d.xdotool("mousedown", 1)
    for k in range(1, 11):
        d.xdotool("mousemove", "--sync", x + dx * k // 10, y + dy * k // 10)
        time.sleep(0.02)
    d.xdotool("mouseup", 1)


def drag_to(r, c, title, monitor, when):
    """Drags the window near the monitor's top left corner. A window that fits the monitor stays
    where it was dropped; one larger than it fits it and scrolls. Gives the window's frames then."""
    w = c.window(title)
    f = w["frame"]
    dx, dy = monitor[0] + 40 - f[0], monitor[1] - f[1]
    if not larger(f, monitor):
        return c.drag_stays(title, dx, dy, when)
    d.xdotool("windowactivate", "--sync", w["id"])
    d.drag(f, dx, dy)
    fits = lambda: (lambda now: now is not None and on(now["frame"], monitor))(r.frames().get(title))
    if not d.wait_for(fits, FIT_S, poll=0.2):
        now = r.frames()[title]
        r.fault(f'"{title}" {wos.rect(f)} dragged {when} {wos.rect(monitor)}, smaller than it: frame '
                f"{wos.rect(now['frame'])} {FIT_S} s later, not within the monitor")
        return now
    after = wait_still(r, w["id"])
    if f[2] <= monitor[2] and not near(after["client"][0], w["client"][0] + dx):
        r.fault(f'"{title}" fitted to {wos.rect(monitor)}: moved across to {after["client"][0]}, it was dropped at '
                f'{w["client"][0] + dx} and is not wider than the monitor')
    if not scrolls(r.node(title)):
        r.fault(f'"{title}" fitted to {wos.rect(monitor)} at {wos.rect(after["client"])}: no scroll bar')
    for fault in r.reach_faults(title, after, f"fitted to {wos.rect(monitor)}"):
        r.fault(fault)
    return after


def client_rect(wid):
    """The window's client area on the screen, (x, y, w, h), as the X server has it now."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
    v = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)", out, re.M))
    return tuple(int(v[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")) if len(v) == 4 else None


def pointer():
    v = dict(p.split(":") for p in d.xdotool("getmouselocation").split() if ":" in p)
    return int(v["x"]), int(v["y"])


def move_pointer(frm, to, steps):
    for k in range(1, steps + 1):
        d.xdotool("mousemove", "--sync", frm[0] + (to[0] - frm[0]) * k // steps, frm[1] + (to[1] - frm[1]) * k // steps)
        time.sleep(0.02)


def regrab(r, title, monitor, hold_s=0.6, steps=40):
    """The user drags the window onto the monitor, smaller than it, lets go, and at once (0.1 s later)
    takes its title bar again, holds it a moment and drags it back. While the button is down the
    window keeps its size and stays under the pointer (a fit to the smaller monitor waits until the
    user lets the window be); back on its monitor, it stays as it was."""
    w = wait_still(r, r.frames()[title]["id"])
    d.xdotool("windowactivate", "--sync", w["id"])
    f = w["frame"]
    grip = (f[0] + min(60, f[2] // 4), f[1] + 8)
    over = (monitor[0] + 40 + grip[0] - f[0], grip[1])
    d.xdotool("mousemove", "--sync", *grip)
    d.xdotool("mousedown", 1)
    move_pointer(grip, over, 10)
    d.xdotool("mouseup", 1)
    time.sleep(0.1)
    samples, done = [], threading.Event()

    def sample():
        while not done.is_set():
            samples.append((time.monotonic(), pointer(), client_rect(w["id"])))

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        down = time.monotonic()
        d.xdotool("mousedown", 1)
        time.sleep(hold_s)
        moving = time.monotonic()
        move_pointer(over, grip, steps)
        up = time.monotonic()
        d.xdotool("mouseup", 1)
        time.sleep(0.5)
    finally:
        done.set()
        sampler.join()
    held = [(t, p, c) for t, p, c in samples if down + 0.05 < t < up and c]
    if not held:
        r.fault(f'"{title}" grabbed again: no look at the window while the button was down')
        return
    _, p0, c0 = held[0]
    offset = (p0[0] - c0[0], p0[1] - c0[1])
    step = max(abs(over[0] - grip[0]), abs(over[1] - grip[1])) // steps + 4
    for t, p, c in held:
        slack = 2 if t < moving else step  # the window follows the pointer a step behind
        apart = max(abs(p[0] - c[0] - offset[0]), abs(p[1] - c[1] - offset[1]))
        if c[2:] != c0[2:] or apart > slack:
            r.fault(f'"{title}" dropped on {wos.rect(monitor)} and grabbed again {0.1} s later: '
                    f"{t - down:.2f} s after the grab, with the button down, the window stood at {wos.rect(c)} "
                    f"with the pointer at {p[0]},{p[1]} (grabbed at {wos.rect(c0)}, pointer {p0[0]},{p0[1]})")
            break
    after = wait_still(r, w["id"])
    if after["client"][2:] != w["client"][2:] or not on(after["frame"], d.monitors()[0]):
        r.fault(f'"{title}" dragged back to the first monitor: {wos.rect(after["client"])}, it was {wos.rect(w["client"])}')
    print(f'"{title}" grabbed again: {len(held)} looks while the button was down', flush=True)


def made_smaller(r, title, monitor):
    """The user makes the window on the monitor SMALL: it stays so (while the program refreshes
    it), within the monitor, its contents reached by scrolling."""
    w = wait_still(r, r.frames()[title]["id"])
    d.xdotool("windowactivate", "--sync", w["id"])
    resize_by_corner(w, *SMALL)
    sized = lambda got: near(got["client"][2], SMALL[0]) and near(got["client"][3], SMALL[1])
    d.wait_for(lambda: sized(r.frames()[title]), 10, poll=0.2)
    # it stays so for two refresh turns of the windows at least (the settling waits for that)
    later = r.settle(title)
    if not sized(later):
        r.fault(f'"{title}" on {wos.rect(monitor)} resized by the user to {SMALL[0]}x{SMALL[1]}: stands at '
                f"{wos.rect(later['client'])}")
    if not on(later["frame"], monitor):
        r.fault(f'"{title}" resized by the user: frame {wos.rect(later["frame"])} not within {wos.rect(monitor)}')
    if not scrolls(r.node(title)):
        r.fault(f'"{title}" resized by the user to {wos.rect(later["client"])}: no scroll bar')
    for fault in r.reach_faults(title, later, "made smaller by the user"):
        r.fault(fault)


def main(program):
    t0 = time.monotonic()
    mons = d.monitors()
    if len(mons) < 2:
        d.fail(f"one monitor only: {mons}")
    second = mons[1]
    work = tempfile.mkdtemp(prefix="vantor-monitors-")
    r = wos.Run(program, "hybrid", work)
    c = Check(r)
    main_title = r.titles[1]
    try:
        w = c.window(main_title)
        if larger(w["frame"], second):
            t1 = time.monotonic()
            regrab(r, main_title, second)
            print(f"grabbed again: {time.monotonic() - t1:.0f} s", flush=True)
        w = c.window(main_title)
        f = w["frame"]
        # centred on the second monitor, as far as it fits there
        to_x = second[0] + max(0, (second[2] - f[2]) // 2)
        if larger(f, second):
            drag_to(r, c, main_title, second, "onto the second monitor")
        else:
            c.drag_stays(main_title, to_x - f[0], 0, "onto the second monitor")
        r.open_adapter()
        factor = r.titles[14]
        r.click(r.main, "Factor Group (Ch9)")
        factor_node = r.node(factor)
        g = c.window(factor)["frame"]
        c.drag_stays(factor, second[0] + 40 - g[0], 0, "onto the second monitor")
        # the drive's values show in both windows (the unit type read, a value other than the
        # boxes' first "0"), and the windows have settled at the widths the values gave them
        unit_read = lambda: any("UnitType" in t and "??" not in t for t in texts(r.main, "label"))
        factor_read = lambda: any(t.strip() not in ("", "0") for t in texts(factor_node, "text"))
        if not d.wait_for(lambda: unit_read() and factor_read(), VALUES_S, poll=0.5):
            r.fault(f"no values read from the drive show after {VALUES_S} s (the unit type read: {unit_read()})")
        r.settle()
        for title in (main_title, factor):
            fr = r.frames()[title]["frame"]
            if fr[0] < second[0]:
                r.fault(f'"{title}" on the second monitor while its values change: pulled to {wos.rect(fr)}')
        # windows larger than a monitor of 1280x720: dragged onto the second monitor, made smaller
        for button, number in (("Q7k Hybrid Registers", 21), ("Q7k Registers", 24)):
            title = r.titles[number]
            r.click(r.main, button)
            r.node(title)
            r.settle(title)  # its values have widened it
            drag_to(r, c, title, second, "onto the second monitor")
            made_smaller(r, title, second)
            d.xdotool("windowactivate", "--sync", r.frames()[title]["id"])
            d.keys("alt+F4")
        placed = r.frames()[main_title]["client"]
        # the program ends from its main window: the place goes to the settings file
        d.xdotool("windowactivate", "--sync", r.frames()[main_title]["id"])
        d.keys("alt+F4")
        try:
            r.proc.wait(timeout=30)
        except Exception:
            r.fault("the program did not end when its main window was closed")
    finally:
        r.close()
    # the next start opens the main window where it was, on the second monitor, and it stays
    r2 = wos.Run(program, "hybrid", work)
    r2.faults = r.faults
    try:
        w = wait_still(r2, Check(r2).window(main_title)["id"])
        time.sleep(2.0)
        w = wait_still(r2, w["id"])
        if not on(w["frame"], second):
            r2.fault(f'"{main_title}" started again: frame {wos.rect(w["frame"])}, not on the second monitor '
                     f"{wos.rect(second)} where it was ({wos.rect(placed)})")
    finally:
        r2.close()
    print(f"two monitors at {r.size} ({len(mons)} monitors): {time.monotonic() - t0:.0f} s", flush=True)
    sys.exit(1 if r2.faults else 0)


main(sys.argv[1])
