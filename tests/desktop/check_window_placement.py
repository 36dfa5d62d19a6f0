# The window manager and the user have the last word on where a window stands and how large it is:
# a window dragged partly off the screen stays there, right after it opens as later, while its
# values widen it; a maximized window stays maximized while the program refreshes it, and returns
# to its size before when restored. The main window and a window that scrolls (at this screen's
# size), with cycle reading on so that the windows' values change. A window the program grows
# ("Renesas IIC Registers", wider than a small screen and a few pixels taller once its values are
# in) is wholly on the screen.
# sizes: 1366x768 1920x1080
import sys
import time

import desktop as d
import windows_on_screen as wos

TOLERANCE = 2  # px: the pointer's steps


def wait_still(r, wid, seconds=1.5, timeout=10):
    """The window's frames once they kept their place and size for a while."""
    end, last, since = time.monotonic() + timeout, None, time.monotonic()
    while time.monotonic() < end:
        w = next((w for w in d.managed_windows() if w["id"] == wid), None)
        now = (w["frame"], w["client"]) if w else None
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= seconds:
            break
        time.sleep(0.1)
    return w


def near(a, b):
    return abs(a - b) <= TOLERANCE


class Check:
    def __init__(self, run):
        self.r = run

    def window(self, title):
        self.r.node(title)
        w = self.r.frames().get(title)
        if not w:
            d.fail(f'"{title}" has no frame')
        return w

    def drag_stays(self, title, dx, dy, when):
        """Drags the window by dx, dy; it must stand where it was dropped, and stay there."""
        w = self.window(title)
        d.xdotool("windowactivate", "--sync", w["id"])
        start = w["client"]
        d.drag(w["frame"], dx, dy)
        after = wait_still(self.r, w["id"])
        time.sleep(2.0)  # refresh turns of the open windows: the values may widen the window
        later = wait_still(self.r, w["id"])
        for what, got in (("dropped", after), ("two seconds later", later)):
            x, y = got["client"][:2]
            if not (near(x, start[0] + dx) and near(y, start[1] + dy)):
                self.r.fault(f'"{title}" dragged {dx:+},{dy:+} {when} from {start[0]},{start[1]}: '
                             f"{what} at {x},{y}, not {start[0] + dx},{start[1] + dy}")
        return later

    def maximize_restores(self, title):
        """Maximizes the window: it fills the work area and stays maximized while the program
        refreshes it; restored, it has its size before."""
        w = self.window(title)
        before = w["client"]
        maximized = lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in d.wm_state(w["id"])
        d.maximize(w["id"])
        d.wait_for(maximized, 5)
        m = wait_still(self.r, w["id"])
        time.sleep(2.0)
        m = wait_still(self.r, w["id"])
        state = d.wm_state(w["id"])
        if not {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= state:
            self.r.fault(f'"{title}" maximized: the window manager no longer has it maximized ({sorted(state)})')
        area = self.r.area
        if m["frame"] != tuple(area):
            self.r.fault(f'"{title}" maximized: frame {wos.rect(m["frame"])}, not the work area {wos.rect(area)}')
        d.maximize(w["id"], on=False)
        d.wait_for(lambda: not maximized(), 5)
        back = wait_still(self.r, w["id"])
        if back["client"][2:] != before[2:]:
            self.r.fault(f'"{title}" restored: {wos.rect(back["client"])}, its size before was {wos.rect(before)}')


def scrolls(node):
    return any(c.getRoleName() == "scroll bar" for c in wos.controls(node))


def main(program):
    t0 = time.monotonic()
    r = wos.Run(program, "hybrid")
    c = Check(r)
    try:
        main_title = r.titles[1]
        # the main window, a few seconds after the start: partly off the right edge, and back (a
        # drag along the screen's edges, which the window manager makes resist a little)
        time.sleep(2.0)
        c.drag_stays(main_title, 150, 0, "after the start")
        c.drag_stays(main_title, -150, 0, "again")
        r.open_adapter()
        # a window that the drive's values make wider than the screen and a few pixels taller, in
        # its first turns, where the window manager put it touching the screen's bottom: wholly on
        # the screen once its values are in
        iic = r.titles[35]
        r.click(r.main, "Renesas IIC Registers")
        r.node(iic)
        r.settle(iic)
        w = r.frames()[iic]
        if not wos.inside(w["frame"], r.area):
            r.fault(f'"{iic}" opened with cycle reading on: frame {wos.rect(w["frame"])} not wholly on the screen')
        d.xdotool("windowactivate", "--sync", w["id"])
        d.keys("alt+F4")
        # a window right after it opens, while its values arrive, and again later
        factor = r.titles[14]
        r.click(r.main, "Factor Group (Ch9)")
        r.node(factor)
        sw, sh = d.screen()
        w = c.window(factor)
        dx, dy = sw - w["frame"][0] - w["frame"][2] // 3, min(150, sh - w["frame"][1] - 120)
        c.drag_stays(factor, dx, dy, "right after it opened (partly off the screen)")
        c.drag_stays(factor, -100, 40, "later (partly off the screen)")
        # maximize and restore: the main window, and a window that scrolls here
        c.maximize_restores(main_title)
        # the first window that scrolls here, of the windows opened a few at a time (each batch
        # settles once: the values that widen a window arrive in its first refresh turns)
        chosen = None
        others = [(button, title) for button, title in r.buttons() if title != factor]
        for k in range(0, len(others), 6):
            batch = others[k:k + 6]
            nodes = []
            for button, title in batch:
                r.click(r.main, button)
                nodes.append((title, r.node(title)))
            r.settle()
            chosen = next((title for title, node in nodes if scrolls(node)), None)
            for title, _ in nodes:
                w = r.frames().get(title)
                if title != chosen and w:
                    d.xdotool("windowactivate", "--sync", w["id"])
                    d.keys("alt+F4")
            if chosen:
                break
        if chosen:
            c.maximize_restores(chosen)
        else:
            print(f"no window scrolls at {r.size}: the maximize of a scrolling window is not checked", flush=True)
    finally:
        r.close()
    print(f"window placement at {r.size}: {time.monotonic() - t0:.0f} s", flush=True)
    sys.exit(1 if r.faults else 0)


if __name__ == "__main__":
    main(sys.argv[1])
