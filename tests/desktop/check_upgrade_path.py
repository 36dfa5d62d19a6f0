# A firmware path typed into the upgrade window's file box and confirmed with Return, and a second
# one with the keypad's Enter, join its recent-file list: closing the window keeps them in the
# settings file, and the list shows them when the window is opened again and after a new start.
# sizes: 1920x1080
import os
import sys
import tempfile
import time

import desktop as d

TITLE = "CANopen Upgrade Window Screen (v9.20) June 20, 2016"
EXAMPLES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
FILES = [os.path.join(EXAMPLES, "ZRK_CAN_v7p24p0.kvt"), os.path.join(EXAMPLES, "WPL_CAN_v9p05p0.kvt")]
SETTINGS = "VIZizadezez.ini"


def file_box(win):
    """The file box: the window's combo box that can be typed into."""
    return d.find(win, role="combo box",
                  where=lambda n: any(n.getChildAtIndex(i).getRoleName() == "text" for i in range(n.childCount)))


def list_items(combo):
    for i in range(combo.childCount):
        c = combo.getChildAtIndex(i)
        if c.getRoleName() == "list":
            return [c.getChildAtIndex(j).name for j in range(c.childCount)]
    return []


def open_upgrade(app):
    d.click(d.find(app, name="Upgrade", role="push button"))
    return d.window(app, TITLE)


def type_path(win, path, confirm):
    box = file_box(win)
    text = d.find(box, role="text")
    d.click(text)
    d.keys("ctrl+a")
    d.type_text(path)
    d.keys(confirm)


def pgm_lines(work):
    try:
        with open(os.path.join(work, SETTINGS), "rb") as f:
            lines = f.read().decode("latin-1").split("\r\n")
    except OSError:
        return None
    return [l for l in lines if l.startswith("Pgm")]


def wait_for(what, get, want, timeout=10):
    end = time.monotonic() + timeout
    while True:
        got = get()
        if got == want:
            return
        if time.monotonic() > end:
            d.fail(f"{what}: {got!r}, expected {want!r}")
        time.sleep(0.2)


def main(program):
    for f in FILES:
        if not os.path.isfile(f):
            d.fail(f"no example file {f}")
    work = tempfile.mkdtemp(prefix="vantor-upgrade-path-")
    proc = d.start(program, cwd=work)
    try:
        app = d.app()
        win = open_upgrade(app)
        type_path(win, FILES[0], "Return")
        type_path(win, FILES[1], "KP_Enter")
        wait_for("the list after typing", lambda: list_items(file_box(win)), FILES, timeout=5)

        d.click(win)  # the window is the active one; its window manager's close key closes it
        d.keys("alt+F4")
        want = ["PgmList=" + FILES[0], "PgmList=" + FILES[1], "PgmText=" + FILES[1]]
        wait_for("the settings file's file lines after closing", lambda: pgm_lines(work), want)

        win = open_upgrade(app)
        box = file_box(win)
        wait_for("the list when opened again", lambda: list_items(box), FILES, timeout=5)
        # The list's arrow opens it with both files.
        x, y, w, h = d.extents(box)
        d.xdotool("mousemove", "--sync", x + w - 6, y + h // 2)
        d.xdotool("click", 1)
        for f in FILES:
            d.find(app, name=f, role="list item", timeout=5)
        d.keys("Escape")
    finally:
        proc.terminate()
        proc.wait(timeout=20)

    # A new start reads them back.
    proc = d.start(program, cwd=work)
    try:
        app = d.app()
        win = open_upgrade(app)
        wait_for("the list after a new start", lambda: list_items(file_box(win)), FILES, timeout=5)
    finally:
        proc.terminate()
        proc.wait(timeout=20)
    print("PASS: typed and confirmed firmware paths kept in the recent-file list", flush=True)


if __name__ == "__main__":
    main(sys.argv[1])
