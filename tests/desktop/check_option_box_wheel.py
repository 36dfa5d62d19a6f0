# The mouse wheel over the mode-of-operation box of the position and velocity status window: over
# the box the user has not clicked into, a wheel turn changes nothing and no mode is written; once
# the user has clicked into the box, one notch steps one item from the mode the box shows (the
# drive's), and that mode is written.
# sizes: 1366x768
import re
import subprocess
import sys
import time

import desktop as d
from desktop import fail_later, stays, text_of, wait_for

REPLY_DELAY_MS = 20
TITLE = "Position, Velocity, and Homing  Modes Status - DSP402  Ch8, 12, 14, 11"
program = sys.argv[1]


def active_window_name():
    return d.xdotool("getactivewindow", "getwindowname").strip()


def pointer():
    return {k: int(v) for k, v in (p.split(":") for p in d.xdotool("getmouselocation").split() if ":" in p)}


def window_id(title_start):
    return int(d.xdotool("search", "--onlyvisible", "--name", "^" + re.escape(title_start)).split()[0])


def top_window_at(x, y):
    """The client window the window manager shows on top at a point of the screen."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
    stacking = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out)]
    frames = {w["id"]: w["frame"] for w in d.managed_windows()}
    for wid in reversed(stacking):  # top first
        fx, fy, fw, fh = frames.get(wid, (0, 0, 0, 0))
        if fx <= x < fx + fw and fy <= y < fy + fh:
            return wid
    return None


def bring_up(title_start):
    """The window manager raises and activates a window, as a click on its title bar does."""
    d.xdotool("windowactivate", "--sync", window_id(title_start))
    if not wait_for(lambda: active_window_name().startswith(title_start), 5):
        d.fail(f"the window '{title_start}...' does not come up")


def wheel(node, button, notches=1):
    """Notches of the wheel (button 4 up, 5 down) with the pointer over the node, no click."""
    x, y, w, h = d.extents(node)
    to = (x + w // 2, y + h // 2)
    at = pointer()
    if (at.get("x"), at.get("y")) != to:  # (--sync waits for a motion)
        d.xdotool("mousemove", "--sync", *to)
    if top_window_at(*to) != window_id(TITLE):
        d.fail("the pointer over the mode box is not over the status window (another window covers it)")
    for _ in range(notches):
        d.xdotool("click", button)
        time.sleep(0.03)


t0 = time.monotonic()
with d.program_in_folder(program, "vantor-option-box-wheel-", env={"VANTOR_SIM_REPLY_DELAY_MS": str(REPLY_DELAY_MS)}) as (proc, work):
    a = d.app()
    main, cycle = d.cycle_reading(a)
    write_label = d.find(main, "Write Idx6060", "label")
    ly = d.extents(write_label)[1]
    mode_button = {name: d.find(main, name, "push button", where=lambda n: abs(d.extents(n)[1] - ly) <= 6)
                   for name in ("3", "6")}
    d.click(d.find(main, "Position & Velocity Status (Ch8, 12, & 14)", "push button"))
    win = d.window(a, TITLE)
    box = d.find(win, role="combo box")
    shown = d.find(box, role="text")
    address = d.find(win, "Idx6061h.0", "label")
    ax, ay = d.extents(address)[:2]
    mode_read = d.find(win, role="text", where=lambda n: abs(d.extents(n)[1] - ay) <= 3 and d.extents(n)[0] > ax)
    print(f"window open at {time.monotonic() - t0:.1f} s", flush=True)

    def set_mode(name, want):
        bring_up("Vantor")  # the status window may cover the button
        d.click(mode_button[name])
        if not wait_for(lambda: text_of(shown) == want and text_of(mode_read) == name, 10):
            d.fail(f"mode {name} written from the main window: the box shows {text_of(shown)!r}, "
                   f"Idx6061h.0 reads {text_of(mode_read)!r}")

    set_mode("6", "6 = Homing")
    print(f"mode 6 at {time.monotonic() - t0:.1f} s", flush=True)
    # the window comes up; the box may hold the window's focus, but the user has not clicked into it
    bring_up(TITLE)
    for button, way in ((5, "down"), (4, "up"), (5, "down")):
        wheel(box, button)
        if not stays(lambda: text_of(shown) == "6 = Homing" and text_of(mode_read) == "6", 1.0):
            fail_later(f"one notch {way} over the box not clicked into: it shows {text_of(shown)!r}, "
                       f"the drive's mode reads {text_of(mode_read)!r}")
    print(f"unfocused wheel done at {time.monotonic() - t0:.1f} s", flush=True)

    set_mode("3", "3 = Profile Velocity")
    print(f"mode 3 at {time.monotonic() - t0:.1f} s", flush=True)
    bring_up(TITLE)
    d.click(shown)  # into the box's text: the list stays shut
    if not wait_for(lambda: shown.getState().contains(d.pyatspi.STATE_FOCUSED), 10):
        d.fail("the mode box's text clicked into: it does not take the focus")
    wheel(box, 5)
    if not wait_for(lambda: text_of(shown) == "4 = Profile Torque", 3):
        fail_later(f"one notch down in the box clicked into, from '3 = Profile Velocity': it shows {text_of(shown)!r}")
    if not wait_for(lambda: text_of(mode_read) == "4", 5):
        fail_later(f"the notch to '4 = Profile Torque': the drive's mode reads {text_of(mode_read)!r}")
    # the user turns to the main window: leaving the box picks nothing
    bring_up("Vantor")
    if not stays(lambda: text_of(mode_read) == "4", 1.5):
        fail_later(f"the main window brought up after the notch: the drive's mode reads {text_of(mode_read)!r}")
    print(f"focused wheel done at {time.monotonic() - t0:.1f} s", flush=True)

d.finish("ok: the wheel changed no mode over the box not clicked into, and stepped from the mode shown")
