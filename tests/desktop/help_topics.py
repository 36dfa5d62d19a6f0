"""Every help topic of every window on the real desktop: the program started on a unit model with
the adapter opened, every window opened from its main-window button (and the upgrade window), and
each of its help buttons clicked with the help window closed, so that each topic opens after
another topic, mostly of a different size. A topic must open at its own size (the size its table
in the sources gives) and show its lines whole as the help window lays them out on the desktop: a
line of a topic whose lines were written to fit the window (ours) must not wrap; a line of a topic
given as it stands may wrap, but only at a blank. Run by check_help_topics.py.
VANTOR_CHECK_TIMES=1 prints how long each window took."""
import os
import re
import sys
import time

import pyatspi

import desktop as d
import windows_on_screen as wos

HELP = "Help Window"
STEADY_S = 0.4  # a help window that kept its size this long has taken it
OPEN_S = 10.0   # the longest a help window may take to show


def _literal(s):
    return s.replace('\\"', '"').replace("\\\\", "\\")


# The frame of the help window around its client area, in twips: the topics' sizes count it.
FRAME_TWIPS = (120, 465)


def topic_tables():
    """The help topics of the sources' tables: (its lines, client size in pixels, lines given as
    they stand)."""
    out = []
    for root, _, files in os.walk(os.path.join(wos.ROOT, "src")):
        for f in files:
            if not f.endswith(".cpp"):
                continue
            text = wos._read(os.path.join(root, f))
            for m in re.finditer(r"MakeHelpTopic\((\w+),\s*(\d+),\s*(\d+),\s*HelpLines::(\w+)\)", text):
                table = re.search(r"\b" + m.group(1) + r"\[\]\s*=\s*\{(.*?)\n\};", text, re.S)
                if table:
                    lines = [_literal(s) for s in re.findall(r'"((?:[^"\\]|\\.)*)"', table.group(1))]
                    size = ((int(m.group(2)) - FRAME_TWIPS[0]) // 15, (int(m.group(3)) - FRAME_TWIPS[1]) // 15)
                    out.append((set(lines), size, m.group(4) == "AsGiven"))
    return out


def is_help_button(node):
    """A button that shows a help topic: its caption is a question mark, begins with one or ends
    with one."""
    try:
        return (node.getRoleName() == "push button" and (node.name.startswith("?") or node.name.endswith("?"))
                and node.getState().contains(pyatspi.STATE_SHOWING) and node.getState().contains(pyatspi.STATE_ENABLED))
    except Exception:
        return False


def broken_lines(text_node, given):
    """The help text's lines (paragraphs) and the ones the text box breaks as it shows them on the
    desktop, each as (line, where it breaks): a line is broken where its characters stand on more
    than one row. A line given as it stands may break at a blank; ours must not break at all."""
    t = text_node.queryText()
    whole = t.getText(0, t.characterCount)
    paragraphs, broken, start = whole.split("\n"), [], 0
    for p in paragraphs:
        body = p.rstrip(" ")
        if len(body) > 1:
            row = lambda i: t.getCharacterExtents(start + i, pyatspi.DESKTOP_COORDS)[1]
            first, last = row(0), row(len(body) - 1)
            if first != last:
                if not given:
                    broken.append((p, "after the first row"))
                else:
                    y = first
                    for i in range(1, len(body)):
                        yi = row(i)
                        if yi != y:
                            y = yi
                            if body[i - 1] != " ":
                                broken.append((p, f'inside a word, before "{body[i:]}"'))
                                break
        start += len(p) + 1
    return paragraphs, broken


class Topics:
    def __init__(self, run):
        self.r = run
        self.tables = topic_tables()
        self.count = 0

    def help_frame(self):
        return self.r.frames().get(HELP)

    def close_help(self):
        w = self.help_frame()
        if not w:
            return
        d.xdotool("windowactivate", "--sync", w["id"])
        d.keys("alt+F4")
        end = time.monotonic() + OPEN_S
        while self.help_frame() and time.monotonic() < end:
            time.sleep(0.05)

    def close_others(self, keep):
        """Closes windows a help button opened besides the help window (the drawings)."""
        for title, w in self.r.frames().items():
            if title not in keep:
                d.xdotool("windowactivate", "--sync", w["id"])
                d.keys("alt+F4")

    def open(self, title, index, button, before):
        """Clicks the window's help button with the help window closed; returns the help window's
        frames once its size has held, or None when the button shows a window of its own."""
        self.close_help()
        w = self.r.frames().get(title)
        if w:
            d.xdotool("windowactivate", "--sync", w["id"])
        d.click(button)
        end = time.monotonic() + OPEN_S
        last, since = None, time.monotonic()
        while time.monotonic() < end:
            frames = self.r.frames()
            h = frames.get(HELP)
            if h:
                if h["client"] != last:
                    last, since = h["client"], time.monotonic()
                elif time.monotonic() - since >= STEADY_S:
                    return h
            elif set(frames) - before - {HELP}:
                time.sleep(0.5)
                self.close_others(before)
                return None
            time.sleep(0.05)
        self.r.fault(f'"{title}" help button {index} "{button.name}": no help window shows')
        return None

    def check(self, title, index, button, h):
        where = f'"{title}" help button {index} "{button.name}"'
        text = d.find(self.r.node(HELP), role="text", timeout=5)
        whole = text.queryText().getText(0, -1)
        shown = [p for p in whole.split("\n") if p]
        where += f', topic "{shown[0].strip() if shown else ""}"'
        # the tables this text comes from (none for a text made at run time)
        tables = [(size, given) for lines, size, given in self.tables if shown and set(shown) <= lines]
        size = h["client"][2:]
        # a topic taller than the work area gets the whole height there
        room = self.r.area[3] - (h["frame"][3] - h["client"][3])
        fits = lambda want: size == want or (want[1] > room and size[0] == want[0] and size[1] <= room)
        if tables and not any(fits(want) for want, _ in tables):
            want = tables[0][0]
            self.r.fault(f"{where} opens at {size[0]}x{size[1]}, its size being {want[0]}x{want[1]}")
        given = bool(tables) and all(g for _, g in tables)
        _, broken = broken_lines(text, given)
        for line, at in broken:
            self.r.fault(f'{where} ({"lines given" if given else "our lines"}, {size[0]}x{size[1]}): '
                         f'"{line}" breaks {at}')

    def window(self, title, node):
        t0 = time.monotonic()
        buttons = [n for n in d.walk(node) if is_help_button(n)]
        before = set(self.r.frames())
        shown = 0
        for i, b in enumerate(buttons):
            h = self.open(title, i, b, before)
            if h:
                self.count += 1
                shown += 1
                self.check(title, i, b, h)
        if os.environ.get("VANTOR_CHECK_TIMES"):
            print(f"  {title}: {shown} topics, {time.monotonic() - t0:.1f} s", flush=True)


def run(program, models):
    t0 = time.monotonic()
    size = "%dx%d" % d.screen()
    model = models.get(size, "wpl")
    r = wos.Run(program, model)
    try:
        r.open_adapter()
        topics = Topics(r)
        main = r.titles[1]
        topics.window(main, r.main)
        for button, title in r.buttons() + [("Upgrade", r.titles[3])]:
            r.click(r.main, button)
            node = r.node(title)
            r.settle(title)  # its first refreshes show the buttons the unit type has, and size it
            topics.window(title, node)
            topics.close_help()
            w = r.frames().get(title)
            if w:
                d.xdotool("windowactivate", "--sync", w["id"])
                d.keys("alt+F4")
    finally:
        r.close()
    print(f"{model}: {topics.count} help topics in {time.monotonic() - t0:.0f} s", flush=True)
    if topics.count == 0:
        d.fail("no help topic opened")
    sys.exit(1 if r.faults else 0)
