"""What a desktop check needs to act as a user: find the program's windows and controls by their
names through the accessibility bus, and type and click through the X server with xdotool, as a
keyboard and mouse do. Run by tests/desktop/session.sh (DISPLAY and the session bus are set)."""
import os
import subprocess
import sys
import time

import pyatspi


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def start(program, args=(), cwd=None, env=None):
    """Starts the program; returns its process. Its output goes to the check's output."""
    e = dict(os.environ)
    e.update(env or {})
    return subprocess.Popen([program, *args], cwd=cwd, env=e)


def app(name="vantor", timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for a in pyatspi.Registry.getDesktop(0):
            if a is not None and a.name == name:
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


def click(node, button=1, dx=None, dy=None):
    """Moves the pointer to the node (its centre, or dx, dy from its top left) and clicks."""
    x, y, w, h = extents(node)
    xdotool("mousemove", "--sync", x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy))
    xdotool("click", button)


def keys(*names, delay_ms=12):
    """Presses keys by their X names ('ctrl+a', 'Return', 'KP_Enter') on the focused window."""
    xdotool("key", "--delay", delay_ms, *names)


def type_text(text, delay_ms=12):
    xdotool("type", "--delay", delay_ms, text)
