# Text typed while "Repeat Upgrade" runs on the simulated drive (replies 20 ms late, the example
# firmware), two runs in one program run: into the main window's node id box, then into the
# message screen's script pane. Between the runs the user opens the adapter and ticks cycle
# reading again (the first run closed the adapter), so the second click on Repeat Upgrade comes
# while a tick's transfer waits. The sequence must not be interrupted: the keys wait through it and
# arrive, in order, in the box or pane they were typed into once its closing box has been answered.
# The closing box opens after them and gets none of them: it stays until the user answers it.
# sizes: 1920x1080
import os
import sys
import time

import desktop as d
from desktop import text_of, wait_for

TITLE = "CANopen Upgrade Window Screen (v9.20) June 20, 2016"
MESSAGES = "Message Screen and Script Generator"
EXAMPLES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
FIRMWARE = os.path.join(EXAMPLES, "ZRK_CAN_v7p24p0.kvt")
LETTERS = "qwertyuiopasdfgh"
RUNS = 2


def end_box_of(a):
    """The closing box of a run ("Application Version Determined to be ..."), when it shows."""
    for n in d.walk(a):
        try:
            if n.getRoleName() == "label" and n.name.startswith("Application Version Determined to be") \
                    and n.getState().contains(d.pyatspi.STATE_SHOWING):
                return n
        except Exception:
            continue
    return None


def to_front(window):
    """Clicks the window's title bar: the window manager raises it and hands it the keyboard."""
    x, y, w, h = d.extents(window)
    d.xdotool("mousemove", "--sync", x + w // 2, y - 10)
    d.xdotool("click", 1)


def repeat_upgrade(a, main, run, target, typed, t_run):
    """Clicks "Repeat Upgrade", goes to the window of `target` 1.5 s later and types `typed` into
    it, letter by letter, and answers the closing box once it has stayed up a while; checks where
    the letters went."""
    before = text_of(target)
    to_front(main)
    d.click(d.find(main, "Repeat Upgrade", "push button"))
    t0 = time.monotonic()
    time.sleep(1.5)
    window = target
    while window.getRoleName() not in d.WINDOW_ROLES:
        window = window.parent
    to_front(window)
    d.click(target)
    if t_run == "box":
        d.keys("ctrl+a", "BackSpace")
        before = ""
    else:
        d.keys("ctrl+End")
    for c in typed:
        d.type_text(c)
        time.sleep(0.1)
    print(f"run {run}: typed {typed!r} by {time.monotonic() - t0:.1f} s", flush=True)
    # The run ends with the closing box, and closes the adapter once the box has been answered.
    closed = lambda: any(n.getRoleName() == "label" and n.name.startswith("Closed") for n in d.walk(main))
    if not wait_for(lambda: end_box_of(a) is not None or closed(), 300, 0.2) or end_box_of(a) is None:
        d.fail(f"run {run}: no closing box shows, or it went before the user saw it; "
               f"the {t_run} ends with {text_of(target)[-60:]!r}")
    box = end_box_of(a)
    print(f"run {run}: closing box at {time.monotonic() - t0:.1f} s: {box.name!r}", flush=True)
    if not d.stays(lambda: end_box_of(a) is not None, 2.0):
        d.fail(f"run {run}: the closing box went before it was answered; the {t_run} ends with {text_of(target)[-60:]!r}")
    ok = box
    while ok is not None and ok.getRoleName() not in d.WINDOW_ROLES + ("alert",):
        ok = ok.parent
    d.click(d.find(ok, "OK", "push button"))
    # (the script pane also takes the run's messages, before the letters typed at its end)
    arrived = lambda: text_of(target) == before + typed if t_run == "box" else text_of(target).rstrip("\n").endswith("\n" + typed)
    if not wait_for(arrived, 20):
        d.fail(f"run {run}: text typed during Repeat Upgrade: the {t_run} holds {text_of(target)[-200:]!r}, "
               f"not {typed!r} at its end")
    print(f"run {run}: the letters arrived at {time.monotonic() - t0:.1f} s", flush=True)


def main(program):
    if not os.path.isfile(FIRMWARE):
        d.fail(f"no example file {FIRMWARE}")
    with d.program_in_folder(program, "vantor-upgrade-typing-", env={"VANTOR_SIM_REPLY_DELAY_MS": "20"}) as (proc, work):
        a = d.app()
        main, _ = d.cycle_reading(a)  # ("Upgrade" stops it; the user ticks it again after each run)
        # The message screen, and the firmware file typed into the upgrade window's file box.
        d.click(d.find(main, role="push button", where=lambda n: n.name.startswith("MsgWindow")))
        messages = d.window(a, MESSAGES)
        texts = [n for n in d.walk(messages) if n.getRoleName() == "text" and d.extents(n)[3] > 100]
        if not texts:
            d.fail("the message screen shows no script pane")
        pane = min(texts, key=lambda n: d.extents(n)[0])
        d.click(d.find(main, "Upgrade", "push button"))
        win = d.window(a, TITLE)
        combo = d.find(win, role="combo box",
                       where=lambda n: any(n.getChildAtIndex(i).getRoleName() == "text" for i in range(n.childCount)))
        d.click(d.find(combo, role="text"))
        d.keys("ctrl+a")
        d.type_text(FIRMWARE)
        d.keys("Return")
        d.keys("alt+F4")  # (the upgrade window; Repeat Upgrade opens it again)
        if not wait_for(lambda: not win.getState().contains(d.pyatspi.STATE_SHOWING), 10):
            d.fail("the upgrade window does not close")

        button = d.find(main, "Set Node Id To", "push button")
        bx, by, bw, bh = d.extents(button)
        node_box = d.find(main, role="text", where=lambda n: abs(d.extents(n)[1] - by) <= bh and d.extents(n)[0] > bx)
        for run in range(1, RUNS + 1):
            if run > 1:  # the run closed the adapter: the user opens it and ticks cycle reading again,
                d.cycle_reading(a)  # so the next click on Repeat Upgrade comes while a tick's transfer waits
            if run == 1:
                repeat_upgrade(a, main, run, node_box, LETTERS, "box")
            else:
                repeat_upgrade(a, main, run, pane, f"typed {run}", "script pane")
    print(f"ok: {RUNS} runs of Repeat Upgrade; every letter typed during each arrived where it was typed, in order, "
          "and each closing box stayed until it was answered")


if __name__ == "__main__":
    main(sys.argv[1])
