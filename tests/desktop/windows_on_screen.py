"""Every window on the screen as a user opens it: the real program on a desktop of its own, the
adapter opened and cycle reading ticked (so the drive's values widen the windows), every window
opened from its main-window button (and a few from other windows), a few at a time, in an order
given for each screen size (a window manager places a window by the windows already open). Once
the windows have stopped growing, the frames of all the program's windows must lie wholly on the
screen's work area, and a window's controls must lie within it or the window must scroll. Run by
the check_windows_on_screen_*.py files, one unit model each. VANTOR_CHECK_TIMES=1 prints how long
each batch of windows took."""
import os
import re
import sys
import tempfile
import time

import pyatspi

import desktop as d

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SETTLE_S = 2.0  # windows that kept their places and sizes this long have stopped growing (longer
#                 than a refresh cycle of the open windows)
GROW_S = 15.0   # the longest windows may take to settle
SHOW_S = 30.0   # the longest a window may take to show after its button's click (a click waits
#                 while the program's bus work holds the user's input; a loaded machine slows both)


def _read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def window_titles():
    """Window number -> title, from the program's list and the subsystems' installer tables."""
    titles = {}
    for m in re.finditer(r'\{(\d+), "([^"]*)"\}', _read("src/app/forms.cpp")):
        titles[int(m.group(1))] = m.group(2)
    for root, _, files in os.walk(os.path.join(ROOT, "src")):
        if "install.cpp" in files:
            for m in re.finditer(r'\{(\d+), "([^"]*)", \[', _read(os.path.join(root, "install.cpp"))):
                titles[int(m.group(1))] = m.group(2)
    return titles


def main_buttons():
    """(button text as the accessibility bus names it, window number), in the main window's order."""
    out = []
    for m in re.finditer(r'\{"(\w+)", "([^"]*)", (?:nullptr|"[^"]*"), (\d+)\}', _read("src/app/form1_controls.cpp")):
        # "&&" shows as "&", and so does a single "&" (no caption marks a shortcut letter)
        out.append((m.group(2).replace("&&", "&"), int(m.group(3))))
    return out


# Controls that scroll their own items (or list them in a popup): their items are not the window's.
OWN_ITEMS = {"combo box", "list", "table", "tree", "tree table", "page tab list"}


def controls(node):
    """The showing controls under a node, not the items of controls that scroll their own."""
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        try:
            if c is None or not c.getState().contains(pyatspi.STATE_SHOWING):
                continue
            yield c
            if c.getRoleName() not in OWN_ITEMS:
                yield from controls(c)
        except Exception:
            continue


def inside(r, area):
    return r[0] >= area[0] and r[1] >= area[1] and r[0] + r[2] <= area[0] + area[2] and r[1] + r[3] <= area[1] + area[3]


def rect(r):
    return f"{r[2]}x{r[3]}+{r[0]}+{r[1]}"


class Run:
    """The program started on a unit model, and the faults seen."""

    def __init__(self, program, model, work=None):
        self.model = model
        self.size = "%dx%d" % d.screen()
        self.area = d.work_area()
        self.faults = []
        self.earlier = []  # the windows the last batch opened
        self.titles = window_titles()
        self.main_buttons = {}  # the main window's buttons by name, once found
        self.proc = d.start(program, ["--sim-unit", model], cwd=work or tempfile.mkdtemp(prefix="vantor-desktop-"),
                            env={"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"})
        self.app = d.app()
        self.main = self.node(self.titles[1])
        self.settle()

    def fault(self, text):
        line = f"FAIL: {text} (model {self.model}, screen {self.size}, work area {rect(self.area)})"
        if line not in self.faults:
            self.faults.append(line)
            print(line, flush=True)

    def frames(self):
        return {w["title"]: w for w in d.managed_windows()}

    def settle(self, title=None):
        """Waits until no window (or the window titled so) has moved or changed its size for a
        while; returns the frames of the window titled so, as they stand then."""
        end = time.monotonic() + GROW_S
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            now = sorted((w["title"], w["frame"], w["client"]) for w in d.managed_windows()
                         if title is None or w["title"] == title)
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= SETTLE_S:
                break
            time.sleep(0.1)
        return self.frames().get(title) if title else None

    def open_adapter(self):
        d.click(d.find(self.main, "0 = 1 Mbits", "list item"))
        d.click(d.find(self.main, "CAN_Init", "push button"))
        d.find(self.main, role="label", where=lambda n: n.name.startswith("Initted"))
        d.click(d.find(self.main, "Cycle Reading of Indexes", "check box"))

    def check_frames(self, when):
        for title, w in self.frames().items():
            if not inside(w["frame"], self.area):
                self.fault(f'"{title}" {when}: frame {rect(w["frame"])} not wholly on the screen')

    def check_reachable(self, title, w, when):
        """Every control of the window (w: its frames) lies within its client area, or the window
        scrolls. A value can widen the window while its controls are read (the values come
        late when a refresh cycle of many open windows on a loaded machine outlasts the batch's
        settling), and until the window manager has answered, the controls stand in the frame read
        before. (Once, under load, a window that scrolls from its start, "Lattice Registers" at
        1366x768, was read with its contents past its edge and no vertical scroll bar; the
        program's state at that moment was not caught.) A fault counts when it holds: the window
        is read again once it has kept its size a while, and again. A look that sees a fault says
        so, also when a later one does not."""
        for look in range(3):
            faults = self.reach_faults(title, w, when)
            if not faults:
                if look:
                    print(f"{title}: a fault seen on a look before had cleared", flush=True)
                return
            if look < 2:
                print(f"{faults[0]}: looked at again", flush=True)
                w = self.settle(title) or w
        for f in faults:
            self.fault(f)

    def reach_faults(self, title, w, when):
        """What of the window's controls lies beyond its client area without a scroll bar."""
        node = self.node(title)
        cx, cy, cw, ch = w["client"]
        right, bottom, bars = (cx + cw, None), (cy + ch, None), set()
        for n in controls(node):
            try:
                x, y, ew, eh = d.extents(n)
                role = n.getRoleName()
                if role == "scroll bar":
                    bars.add("h" if ew > eh else "v")
                what = f'{role} "{n.name}"' if n.name else role
                right = max(right, (x + ew, what), key=lambda r: r[0])
                bottom = max(bottom, (y + eh, what), key=lambda r: r[0])
            except Exception:
                continue
        faults = []
        if right[1] and "h" not in bars:
            faults.append(f'"{title}" {when}: its {right[1]} reaches {right[0] - cx} px across a window {cw} px wide, with no scroll bar')
        if bottom[1] and "v" not in bars:
            faults.append(f'"{title}" {when}: its {bottom[1]} reaches {bottom[0] - cy} px down a window {ch} px high, with no scroll bar')
        return faults

    def node(self, title):
        """The program's window titled so, once it shows."""
        end = time.monotonic() + SHOW_S
        while time.monotonic() < end:
            for c in self.app:
                try:
                    if c is not None and c.name == title and c.getState().contains(pyatspi.STATE_SHOWING):
                        return c
                except Exception:
                    continue
            time.sleep(0.1)
        d.fail(f'"{title}" does not show (model {self.model}, screen {self.size})')

    def click(self, root, button):
        """Brings the window with the button forward (other windows may cover it) and clicks it."""
        w = self.frames().get(root.name)
        if w:
            d.xdotool("windowactivate", "--sync", w["id"])
        d.click(self.button(root, button))

    def button(self, root, name):
        """The window's button of that name. The main window's buttons, which stay for the whole
        run, are gathered in one look through its controls (a look takes a while there)."""
        if root.name == self.titles[1]:
            if not self.main_buttons:
                for n in d.walk(root):
                    try:
                        if n.getRoleName() == "push button" and n.getState().contains(pyatspi.STATE_SHOWING):
                            self.main_buttons.setdefault(n.name, n)
                    except Exception:
                        continue
            n = self.main_buttons.get(name)
            try:
                if n is not None and n.getState().contains(pyatspi.STATE_SHOWING):
                    return n
            except Exception:
                pass
        return d.find(root, name, "push button", timeout=5)

    def batch(self, opens, when):
        """Opens windows one after another ((title, button, opened): the button in the window
        titled so opens the window titled `opened`) and waits until the windows stop changing.
        The frames of all windows are checked then; the windows the batch before opened, which
        have had two batches' time to grow to their values, have their contents checked and are
        closed. A batch without windows checks and closes the last."""
        t0 = time.monotonic()
        for root, button, title in opens:
            self.click(self.node(root), button)
            self.node(title)  # it shows before the next is opened
        self.settle()
        t1 = time.monotonic()
        opened = [t for _, _, t in opens]
        self.check_frames(when + " with " + ", ".join(f'"{t}"' for t in opened) + " opened" if opened else when)
        earlier, self.earlier = self.earlier, opened
        for t, w in self.frames().items():
            if t in earlier:
                self.check_reachable(t, w, when)
                if t not in opened:
                    d.xdotool("windowactivate", "--sync", w["id"])
                    d.keys("alt+F4")
        if os.environ.get("VANTOR_CHECK_TIMES"):
            print(f"  {opened}: opened and settled {t1 - t0:.1f} s, checked {time.monotonic() - t1:.1f} s", flush=True)

    def buttons(self):
        """The main window's window buttons this unit type shows: (button, title)."""
        shown = set()
        for n in d.walk(self.main):
            try:
                if n.getRoleName() == "push button" and n.getState().contains(pyatspi.STATE_SHOWING):
                    shown.add(n.name)
            except Exception:
                continue
        return [(b, self.titles[n]) for b, n in main_buttons() if b in shown]

    def close(self):
        self.proc.kill()
        self.proc.wait()


def run(program, model, orders, batch=6):
    """Opens every window in the order given for the screen's size ({"1920x1080": "forward", ...}),
    a few at a time, then the windows opened from other windows, and fails on any fault."""
    t0 = time.monotonic()
    r = Run(program, model)
    order = orders.get(r.size, "forward")
    try:
        r.check_frames("at the start")
        r.open_adapter()
        main = r.titles[1]
        opens = [(main, b, t) for b, t in r.buttons()]
        if order == "reverse":
            opens.reverse()
        for k in range(0, len(opens), batch):
            r.batch(opens[k:k + batch], f"{order} order")
        io = r.titles[4]
        r.batch([(main, "Display Graph", r.titles[2]), (main, "Counter ?", r.titles[16]),
                 (main, "Homing (Ch11), External IO (Ch20),  Bridge & Brake", io),
                 (io, "? Timing Diagram", r.titles[17])], "from other windows")
        r.batch([(main, "Upgrade", r.titles[3])], "the upgrade window")
        r.batch([], "at the end")
    finally:
        r.close()
    print(f"{model} {order}: {len(opens) + 5} windows in {time.monotonic() - t0:.0f} s", flush=True)
    sys.exit(1 if r.faults else 0)
