# A path typed straight after choosing Trace > Save in the message screen, while cycle reading
# keeps the bus busy (replies 60 ms late), arrives whole in the file dialog and the trace is saved
# under that name: none of its first keys is lost on the way from the menu to the dialog, whether
# the click that chose the menu item waited behind a group of transfers with the keys after it or
# not, and whether the keys came before or after the window manager handed the dialog the keyboard.
# sizes: 1920x1080
import os
import sys
import time

import desktop as d
from desktop import fail_later, wait_for

TRIALS = 8
TITLE = "Message Screen and Script Generator"


def dialog(a):
    """The file dialog, when it shows."""
    for n in d.walk(a):
        try:
            if n.getRoleName() in d.WINDOW_ROLES and n.name == "Save As" and n.getState().contains(d.pyatspi.STATE_SHOWING):
                return n
        except Exception:
            continue
    return None


def name_box_text(box):
    """What the dialog's focused text box holds."""
    for n in d.walk(box):
        try:
            if n.getRoleName() == "text" and n.getState().contains(d.pyatspi.STATE_FOCUSED):
                return d.text_of(n)
        except Exception:
            continue
    return None


def shown_texts(a):
    """The program's showing windows other than the message screen, with their texts (a message
    box says where a save went wrong)."""
    out = []
    for w in a:
        try:
            if w is None or w.name == TITLE or not w.getState().contains(d.pyatspi.STATE_SHOWING):
                continue
            texts = [n.name for n in d.walk(w) if n.getRoleName() == "label" and n.name]
            out.append((w.getRoleName(), w.name, texts[:4]))
        except Exception:
            continue
    return out


def saved_elsewhere(work, n):
    """Files of this trial's name saved under the work folder or in the home folder (a path that
    lost keys on the way lands elsewhere, or is taken as relative)."""
    found = []
    for folder, _, files in os.walk(work):
        found += [os.path.join(folder, f) for f in files if f"trace{n}" in f and folder != work]
    home = os.path.expanduser("~")
    found += [os.path.join(home, f) for f in os.listdir(home) if f"trace{n}" in f]
    return found


def main(program):
    t0 = time.monotonic()
    with d.program_in_folder(program, "vantor-trace-save-", env={"VANTOR_SIM_REPLY_DELAY_MS": "60"}) as (proc, work):
        a = d.app()
        main, _ = d.cycle_reading(a)
        d.click(d.find(main, role="push button", where=lambda n: n.name.startswith("MsgWindow")))
        win = d.window(a, TITLE)
        trace = d.find(win, "Trace", "menu item")
        save = next((n for n in d.walk(trace) if n.getRoleName() == "menu item" and n.name == "Save"), None)
        if save is None:
            d.fail("the Trace menu has no Save")
        showing = lambda: save.getState().contains(d.pyatspi.STATE_SHOWING)
        for n in range(1, TRIALS + 1):
            path = os.path.join(work, f"trace{n}.rtf")
            d.click(trace)
            if not wait_for(showing, 10, 0.02):
                d.fail(f"trial {n}: the Trace menu does not open")
            x, y, w, h = d.extents(save)  # (a popup's item lies outside its parent: no d.click)
            d.xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
            d.xdotool("click", 1)
            d.type_text(path)  # straight after the click, as a user who knows the dialog comes
            d.keys("Return")
            if wait_for(lambda: os.path.isfile(path), 10, 0.05):
                print(f"trial {n}: saved as typed at {time.monotonic() - t0:.1f} s", flush=True)
                continue
            box = dialog(a)
            fail_later(f"trial {n}: {path} typed straight after Trace > Save was not saved; the dialog "
                       + (f"holds {name_box_text(box)!r}" if box else "is not up") + f"; files: {sorted(os.listdir(work))}"
                       + f"; other windows up: {shown_texts(a)}; saved elsewhere: {saved_elsewhere(work, n)}")
            break  # a box may still be up (the dialog, or the program's "Cannot write the file")
    d.finish(f"ok: {TRIALS} paths typed straight after Trace > Save arrived whole")


if __name__ == "__main__":
    main(sys.argv[1])
