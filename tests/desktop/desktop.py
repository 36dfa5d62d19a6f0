"""What a desktop check needs to act as a user: find the program's windows and controls by their
names through the accessibility bus, and type and click through the X server with xdotool, as a
keyboard and mouse do. Run by tests/desktop/session.sh (DISPLAY and the session bus are set)."""
import atexit
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


# Every call on the accessibility bus waits for the program's answer, which the program gives from
# its event loop. The accessibility library gives up on an answer after 0.8 s (15 s in the first
# seconds after it finds the program), less than the program takes on a machine loaded by other
# builds, where it waits for a processor most of the time (answers of up to 8 s were seen at a load
# of 20 on 8 cores). Each call is given ANSWER_S here, once: asking again would not help, for the
# program answers its calls in the order they came, and the first is still before the second. A
# program that leaves a call unanswered that long (a program that stopped, or hangs in a loop)
# fails the check at once, the call named; a check therefore loses at most ANSWER_S to a program
# that does not answer.
ANSWER_S = 20.0


class _Answers:
    """How the program answered the accessibility calls: the slowest answer, and the answers that
    took longer than the library's own limit."""
    slowest = (0.0, "")
    found = None  # when the program was found on the bus
    late = 0      # answers that took longer than the library's own limit, past its first 15 s


def _unanswered(error):
    return isinstance(error, GLib.Error) and "Did not receive a reply" in str(error)


def _answered(call, name):
    def ask(*args, **kwargs):
        t = time.monotonic()
        try:
            value = call(*args, **kwargs)
        except Exception as e:
            if not _unanswered(e):
                raise
            fail(f"the program left '{name}' unanswered on the accessibility bus for "
                 f"{time.monotonic() - t:.1f} s (it is given {ANSWER_S:.0f} s)")
        took = time.monotonic() - t
        if took > _Answers.slowest[0]:
            _Answers.slowest = (took, name)
        if took > 0.8 and _Answers.found is not None and t > _Answers.found + 15:
            _Answers.late += 1
        return value
    ask.__name__ = name
    return ask


def _answer_everywhere():
    """Routes every method of the accessibility library's objects (and pyatspi's names for them)
    through _answered."""
    Atspi.set_timeout(int(ANSWER_S * 1000), int(ANSWER_S * 1000))
    for cls in (Atspi.Accessible, Atspi.Action, Atspi.Collection, Atspi.Component, Atspi.Document,
                Atspi.EditableText, Atspi.Hyperlink, Atspi.Hypertext, Atspi.Image, Atspi.Selection,
                Atspi.Table, Atspi.TableCell, Atspi.Text, Atspi.Value):
        for info in cls.__info__.get_methods():
            name = info.get_name()
            f = getattr(cls, name, None)
            if f is not None and type(f).__name__ == "FunctionInfo":
                setattr(cls, name, _answered(f, name))
        # pyatspi's names, taken from the library's methods when pyatspi was imported
        for name, f in list(vars(cls).items()):
            if type(f).__name__ == "FunctionInfo":
                setattr(cls, name, _answered(f, name))
            elif isinstance(f, property) and type(f.fget).__name__ == "FunctionInfo":
                setattr(cls, name, property(_answered(f.fget, name)))


_answer_everywhere()


@atexit.register
def _report_answers():
    if _Answers.slowest[0] > 0.8:
        print(f"accessibility bus: slowest answer {_Answers.slowest[0]:.1f} s ('{_Answers.slowest[1]}'), "
              f"{_Answers.late} answers over 0.8 s after the first 15 s", flush=True)



failures = []


def fail_later(text):
    """Reports a failure and lets the check go on; the check ends with finish()."""
    print("FAIL: " + text, flush=True)
    failures.append(text)


def text_of(node):
    return node.queryText().getText(0, -1)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def wait_for(what, timeout, poll=0.05):
    """Whether what() comes true within timeout seconds (asked every poll seconds, and once when the
    timeout has passed). The bound is on the asking: the answer of the last asking is waited for. A
    what() that reads the program through the accessibility bus may take up to ANSWER_S for each
    call it makes (else the check fails), so wait_for returns at the latest timeout seconds after it
    began plus the time of one what()."""
    end = time.monotonic() + timeout
    while True:
        if what():
            return True
        now = time.monotonic()
        if now >= end:
            return False
        time.sleep(min(poll, end - now))


def stays(what, seconds, poll=0.05):
    """Whether what() stays true for the given seconds."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not what():
            return False
        time.sleep(poll)
    return True

def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def start(program, args=(), cwd=None, env=None):
    """Starts the program; returns its process. Its output goes to the check's output."""
    e = dict(os.environ)
    e.update(env or {})
    return subprocess.Popen([program, *args], cwd=cwd, env=e)


@contextlib.contextmanager
def program_in_folder(program, prefix, args=(), env=None):
    """Starts the program in a folder of its own (for its settings file); gives its process and
    the folder, and ends the program and removes the folder when the block is left."""
    work = tempfile.mkdtemp(prefix=prefix)
    proc = start(program, args, cwd=work, env=env)
    try:
        yield proc, work
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(work, ignore_errors=True)


def finish(ok):
    """Ends the check: failed when any failure was collected, else `ok` printed."""
    if failures:
        sys.exit(1)
    print(ok)


def app(name="vantor", timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name == name:
                if _Answers.found is None:
                    _Answers.found = time.monotonic()
                return a
        time.sleep(0.2)
    fail(f"no application '{name}' on the accessibility bus")


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def walk(node):
    yield node
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        if c is not None:
            yield from walk(c)


def find(root, name=None, role=None, timeout=30, where=None):
    """First showing node under root whose name (and role name, e.g. 'push button', 'text',
    'frame', 'label', 'table cell') match, and for which where(node) holds; waits for it."""
    end = time.monotonic() + timeout
    while True:
        for n in walk(root):
            try:
                if name is not None and n.name != name:
                    continue
                if role is not None and n.getRoleName() != role:
                    continue
                if not n.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                if where is not None and not where(n):
                    continue
                return n
            except Exception:
                continue
        if time.monotonic() > end:
            fail(f"nothing named {name!r} with role {role!r} shows")
        time.sleep(0.2)


WINDOW_ROLES = ("frame", "filler", "dialog", "window")


def window(root, title, timeout=30):
    """A window of the program by its title. Qt shows a plain top-level widget as a 'filler'
    directly under the application, a main window as a 'frame'."""
    return find(root, name=title, timeout=timeout, where=lambda n: n.getRoleName() in WINDOW_ROLES)


def _within(a, b):
    return a[0] >= b[0] and a[1] >= b[1] and a[0] + a[2] <= b[0] + b[2] and a[1] + a[3] <= b[1] + b[3]


def reveal(node, steps=80):
    """Scrolls the node into view, as a user does with the mouse wheel over a scrolled area (a
    window larger than the screen): the view is the nearest ancestor its contents stick out of."""
    child, view = node, node.parent
    while view is not None and view.getRoleName() not in ("application",):
        try:
            if not _within(extents(child), extents(view)):
                break
        except NotImplementedError:
            return
        child, view = view, view.parent
    if view is None or view.getRoleName() == "application":
        return
    vx, vy, vw, vh = extents(view)
    last = last_pointer = None
    for _ in range(steps):
        x, y, w, h = extents(node)
        # the program scrolls when it takes the wheel's turn, which waits while bus work holds the
        # user's input: give it time before taking the view for one the wheel does not reach
        end = time.monotonic() + 2.0
        while (x, y) == last and time.monotonic() < end:
            time.sleep(0.05)
            x, y, w, h = extents(node)
        if (x, y) == last:
            return  # the wheel does not reach the view (another window covers it)
        last = (x, y)
        cx, cy = x + w // 2, y + h // 2
        # wheel buttons: 4 up, 5 down, 6 left, 7 right
        wheel = 4 if cy < vy else 5 if cy >= vy + vh else 6 if cx < vx else 7 if cx >= vx + vw else None
        if wheel is None:
            return
        if last_pointer != (vx + vw // 2, vy + vh // 2):  # (--sync waits for a motion)
            last_pointer = (vx + vw // 2, vy + vh // 2)
            xdotool("mousemove", "--sync", *last_pointer)
        xdotool("click", wheel)
        time.sleep(0.03)


def click(node, button=1, dx=None, dy=None):
    """Moves the pointer to the node (its centre, or dx, dy from its top left) and clicks; a node
    scrolled out of view is scrolled into it first."""
    reveal(node)
    x, y, w, h = extents(node)
    to = (x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))
    at = dict(v.split(":") for v in xdotool("getmouselocation").split() if ":" in v)
    if (int(at.get("x", -1)), int(at.get("y", -1))) != to:  # --sync waits for a motion
        xdotool("mousemove", "--sync", *to)
    xdotool("click", button)


def keys(*names, delay_ms=12):
    """Presses keys by their X names ('ctrl+a', 'Return', 'KP_Enter') on the focused window."""
    xdotool("key", "--delay", delay_ms, *names)


def type_text(text, delay_ms=12):
    xdotool("type", "--delay", delay_ms, text)


def _prop(wid, name):
    """An X property of a window as xprop prints it after '=' (or ''), e.g. '1, 1, 22, 4'."""
    where = ["-root"] if wid == "root" else ["-id", str(wid)]
    out = subprocess.run(["xprop", *where, name], capture_output=True, text=True).stdout
    return out.split("=", 1)[1].strip() if "=" in out else ""


def screen():
    """The X screen's size: (width, height)."""
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True, check=True).stdout
    v = dict(l.strip().split(":", 1) for l in out.splitlines() if ":" in l)
    return int(v["Width"]), int(v["Height"])


def work_area():
    """The part of the screen the window manager gives windows: (x, y, w, h)."""
    v = [int(s) for s in _prop("root", "_NET_WORKAREA").replace(" ", "").split(",")[:4] if s]
    return tuple(v) if len(v) == 4 else (0, 0, *screen())


def managed_windows():
    """The windows the window manager frames (mapped), each as a dict: id, title, client and frame
    rects (x, y, w, h) on the screen; the frame is the window manager's window around the client.
    One look at the window tree, so the rects are of one moment."""
    for _ in range(10):  # a window that goes while the tree is read fails the reading: read again
        run = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True)
        if run.returncode == 0:
            break
        time.sleep(0.05)
    tree = run.stdout
    line = re.compile(r'^(\s*)(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)\s+(\d+)x(\d+)[+-]+\d+[+-]+\d+\s+\+?(-?\d+)\+?(-?\d+)$')
    out, frame, depth = [], None, None
    for l in tree.splitlines():
        m = line.match(l)
        if not m:
            continue
        indent, wid, title = len(m.group(1)), int(m.group(2), 16), m.group(3)
        w, h, x, y = (int(m.group(i)) for i in (4, 5, 6, 7))
        if depth is None or indent <= depth:
            depth, frame = indent, (x, y, w, h)  # a child of the root: a frame, or a bare window
            continue
        if title and indent > depth and frame is not None:
            out.append({"id": wid, "title": title, "client": (x, y, w, h), "frame": frame})
            frame = None  # the client is the frame's first named child
    return out


def drag(frame, dx, dy, steps=10):
    """Drags a window by its title bar (frame: its frame rect, as managed_windows gives it) by dx, dy,
    as a user does with the mouse."""
    x, y = max(frame[0], 0) + min(60, frame[2] // 4), max(frame[1], 0) + 8
    sw, sh = screen()
    if not (0 <= x + dx < sw and 0 <= y + dy < sh):
        fail(f"a drag by {dx},{dy} from {x},{y} takes the pointer off the screen")
    xdotool("mousemove", "--sync", x, y)
    xdotool("mousedown", 1)
    for k in range(1, steps + 1):
        xdotool("mousemove", "--sync", x + dx * k // steps, y + dy * k // steps)
        time.sleep(0.02)
    xdotool("mouseup", 1)


def wm_state(wid):
    """The window manager's states of a window (_NET_WM_STATE), e.g. {'_NET_WM_STATE_MAXIMIZED_VERT'}."""
    return {s.strip() for s in _prop(wid, "_NET_WM_STATE").split(",") if s.strip()}


def maximize(wid, on=True):
    """Maximizes (or restores) a window as the title bar's button does, through the window manager."""
    subprocess.run(["wmctrl", "-i", "-r", str(wid), "-b", ("add" if on else "remove") + ",maximized_vert,maximized_horz"],
                   check=True)


def monitors():
    """The monitors of the screen, (x, y, w, h) each, from left to right."""
    out = subprocess.run(["xrandr", "--listmonitors"], capture_output=True, text=True, check=True).stdout
    found = re.findall(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", out)
    return sorted((int(x), int(y), int(w), int(h)) for w, h, x, y in found)


def main_window(a):
    return find(a, where=lambda n: n.getRoleName() in ("frame", "filler") and n.name.startswith("Vantor"))


def cycle_reading(a):
    """Opens the adapter ("CAN_Init") and ticks "Cycle Reading of Indexes" in the main window, as
    a user starts work; returns the main window and the check box."""
    main = main_window(a)
    click(find(main, "CAN_Init", "push button"))
    cycle = find(main, "Cycle Reading of Indexes", "check box")
    if not checked(cycle):
        click(cycle)
    if not wait_for(lambda: checked(cycle), 5):
        fail("'Cycle Reading of Indexes' does not tick")
    return main, cycle
