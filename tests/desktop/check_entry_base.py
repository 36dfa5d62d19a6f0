# A number typed into a cell of the main window's grid and confirmed with Return is written as it was
# typed, in the base the row showed then, even when the user switches the row's display to the other
# base before the cycle reading comes round to the write: the row's caption clicked right after
# Return shows the entry in the new base, and the drive gets the number typed.
# sizes: 1366x768
import sys
import time

import desktop as d
from desktop import fail_later, stays, text_of, wait_for

REPLY_DELAY_MS = 20
program = sys.argv[1]


t0 = time.monotonic()
with d.program_in_folder(program, "vantor-entry-base-", env={"VANTOR_SIM_REPLY_DELAY_MS": str(REPLY_DELAY_MS)}) as (proc, work):
    a = d.app()
    main, cycle = d.cycle_reading(a)
    address = d.find(main, "Idx6081h.0", "label")
    ax, ay, aw, ah = d.extents(address)
    # the row's cell: the text box beside its address, and its caption right of the cell
    cell = d.find(main, role="text", where=lambda n: abs(d.extents(n)[1] - ay) <= 3 and d.extents(n)[0] > ax)
    caption = d.find(main, role="label", where=lambda n: n.name in ("d Vm", "h Vm"))
    if not wait_for(lambda: text_of(cell).isdigit(), 20):
        d.fail(f"the Idx6081h.0 cell shows no value read from the drive: {text_of(cell)!r}")
    print(f"main window reading at {time.monotonic() - t0:.1f} s", flush=True)

    # (typed decimal, its hexadecimal digits, pause after Return before the caption click)
    for n, (value, pause) in enumerate([(13749, 0.0), (24680, 0.1), (31415, 0.25)]):
        if caption.name != "d Vm":
            d.click(caption)
            wait_for(lambda: caption.name == "d Vm", 5)
        d.click(cell)
        d.keys("ctrl+a")
        d.type_text(str(value))
        d.keys("Return")
        time.sleep(pause)
        d.click(caption)
        hexa = f"{value:08X}"
        if not wait_for(lambda: caption.name == "h Vm", 5):
            d.fail(f"trial {n + 1}: the caption does not switch to hexadecimal: {caption.name!r}")
        # shown in hexadecimal at once, and again by every read after the write
        if not wait_for(lambda: text_of(cell) == hexa, 5) or not stays(lambda: text_of(cell) == hexa, 1.5):
            fail_later(f"trial {n + 1}: typed {value}, Return, the caption clicked {int(pause * 1000)} ms later: "
                       f"the cell shows {text_of(cell)!r}, not {hexa}")
        # back in decimal, the drive's value read again
        d.click(caption)
        if not wait_for(lambda: text_of(cell) == str(value), 5):
            fail_later(f"trial {n + 1}: typed {value}: back in decimal the drive's value reads {text_of(cell)!r}")
        print(f"trial {n + 1} done at {time.monotonic() - t0:.1f} s", flush=True)

d.finish("ok: entries were written in the base they were typed in")
