# Two monitors side by side: windows are kept on the monitor they stand on, not pulled onto the
# first. The main window dragged onto the second monitor stays there while its values change, and
# opens there again on the next start (its place kept in the settings file); a window dragged onto
# the second monitor stays there while its values widen it.
# sizes: 1366x768+1366x768
import sys
import tempfile
import time

import desktop as d
import windows_on_screen as wos
from check_window_placement import Check, wait_still


def on(frame, monitor):
    return wos.inside(frame, monitor)


def main(program):
    t0 = time.monotonic()
    mons = d.monitors()
    if len(mons) < 2:
        d.fail(f"one monitor only: {mons}")
    second = mons[1]
    work = tempfile.mkdtemp(prefix="vantor-monitors-")
    r = wos.Run(program, "hybrid", work)
    c = Check(r)
    main_title = r.titles[1]
    try:
        w = c.window(main_title)
        f = w["frame"]
        # centred on the second monitor, as far as it fits there
        to_x = second[0] + max(0, (second[2] - f[2]) // 2)
        c.drag_stays(main_title, to_x - f[0], 0, "onto the second monitor")
        r.open_adapter()
        factor = r.titles[14]
        r.click(r.main, "Factor Group (Ch9)")
        g = c.window(factor)["frame"]
        c.drag_stays(factor, second[0] + 40 - g[0], 0, "onto the second monitor")
        time.sleep(3.0)  # refresh turns: the values widen the windows
        r.settle()
        for title in (main_title, factor):
            fr = r.frames()[title]["frame"]
            if fr[0] < second[0]:
                r.fault(f'"{title}" on the second monitor while its values change: pulled to {wos.rect(fr)}')
        placed = r.frames()[main_title]["client"]
        # the program ends from its main window: the place goes to the settings file
        d.xdotool("windowactivate", "--sync", r.frames()[main_title]["id"])
        d.keys("alt+F4")
        try:
            r.proc.wait(timeout=30)
        except Exception:
            r.fault("the program did not end when its main window was closed")
    finally:
        r.close()
    # the next start opens the main window where it was, on the second monitor, and it stays
    r2 = wos.Run(program, "hybrid", work)
    r2.faults = r.faults
    try:
        w = wait_still(r2, Check(r2).window(main_title)["id"])
        time.sleep(2.0)
        w = wait_still(r2, w["id"])
        if not on(w["frame"], second):
            r2.fault(f'"{main_title}" started again: frame {wos.rect(w["frame"])}, not on the second monitor '
                     f"{wos.rect(second)} where it was ({wos.rect(placed)})")
    finally:
        r2.close()
    print(f"two monitors: {time.monotonic() - t0:.0f} s", flush=True)
    sys.exit(1 if r2.faults else 0)


main(sys.argv[1])
