# Letters typed into the main window while "Repeat Upgrade" runs on the simulated drive (replies
# 20 ms late, the example firmware) are none of them lost: the sequence must not be interrupted, so
# they wait through it and through its closing box, and arrive, in order, when it has ended.
# sizes: 1920x1080
import os
import sys
import time

import desktop as d
from desktop import text_of, wait_for

TITLE = "CANopen Upgrade Window Screen (v9.20) June 20, 2016"
EXAMPLES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
FIRMWARE = os.path.join(EXAMPLES, "ZRK_CAN_v7p24p0.kvt")
LETTERS = "qwertyuiopasdfgh"


def main(program):
    if not os.path.isfile(FIRMWARE):
        d.fail(f"no example file {FIRMWARE}")
    with d.program_in_folder(program, "vantor-upgrade-typing-", env={"VANTOR_SIM_REPLY_DELAY_MS": "20"}) as (proc, work):
        a = d.app()
        main = d.find(a, where=lambda n: n.getRoleName() in ("frame", "filler") and n.name.startswith("Vantor"))
        # The firmware file, typed into the upgrade window's file box.
        d.click(d.find(main, "Upgrade", "push button"))
        win = d.window(a, TITLE)
        combo = d.find(win, role="combo box",
                       where=lambda n: any(n.getChildAtIndex(i).getRoleName() == "text" for i in range(n.childCount)))
        d.click(d.find(combo, role="text"))
        d.keys("ctrl+a")
        d.type_text(FIRMWARE)
        d.keys("Return")

        button = d.find(main, "Set Node Id To", "push button")
        bx, by, bw, bh = d.extents(button)
        box = d.find(main, role="text", where=lambda n: abs(d.extents(n)[1] - by) <= bh and d.extents(n)[0] > bx)
        before = text_of(box)

        d.click(d.find(main, "Repeat Upgrade", "push button"))
        t0 = time.monotonic()
        time.sleep(1.5)
        # The user goes back to the main window and types steadily.
        d.click(box)
        d.keys("ctrl+a", "BackSpace")
        for c in LETTERS:
            d.type_text(c)
            time.sleep(0.1)
        typed_at = time.monotonic() - t0
        print(f"typed {len(LETTERS)} letters by {typed_at:.1f} s", flush=True)
        ran_on = text_of(box) != before + LETTERS
        end_box = d.find(a, role="label", timeout=300,
                         where=lambda n: n.name.startswith("Application Version Determined to be"))
        print(f"closing box at {time.monotonic() - t0:.1f} s: {end_box.name!r}", flush=True)
        if not ran_on:
            print("note: the run ended before the letters were typed", flush=True)
        ok = end_box
        while ok is not None and ok.getRoleName() not in d.WINDOW_ROLES + ("alert",):
            ok = ok.parent
        d.click(d.find(ok, "OK", "push button"))
        want = LETTERS
        if not wait_for(lambda: text_of(box) == want, 20):
            d.fail(f"letters typed during Repeat Upgrade: the box shows {text_of(box)!r}, not {want!r}")
        print(f"letters arrived at {time.monotonic() - t0:.1f} s", flush=True)
    print("ok: every letter typed during Repeat Upgrade arrived, in order")


if __name__ == "__main__":
    main(sys.argv[1])
