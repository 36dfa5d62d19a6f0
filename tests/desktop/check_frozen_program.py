# A program that stops answering fails a check, and one that answers as slowly as a loaded machine
# makes it does not: a check (a child process reading a control's place through the accessibility
# bus) asks while the program is stopped (SIGSTOP) for 25 s, longer than a call is given, and fails
# naming the call within the time a call is given; stopped for 8 s, the slowest answers seen under
# load, the call is answered and the check goes on.
# sizes: 1920x1080
import os
import signal
import subprocess
import sys
import time

import desktop as d

# the check that asks: finds a button, tells it is ready, and on a line from its input reads the
# button's place again
ASKER = r"""
import sys, time
import desktop as d
main = d.main_window(d.app())
button = d.find(main, "CAN_Init", "push button")
d.extents(button)
print("ready", flush=True)
sys.stdin.readline()
t = time.monotonic()
d.extents(button)
print(f"answered after {time.monotonic() - t:.1f} s", flush=True)
"""

STOPPED_S = 25.0  # longer than a call is given
SLOW_S = 8.0      # the slowest answers seen on a loaded machine


def ask_while_stopped(proc, stopped_s):
    """Runs the asking check, stops the program for stopped_s seconds (or until the check ended)
    while it asks: gives its exit code, its output and how long it took from its asking on."""
    asker = subprocess.Popen([sys.executable, "-c", ASKER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
    ready = asker.stdout.readline()
    if ready.strip() != "ready":
        asker.kill()
        d.fail(f"the asking check did not get ready: {ready!r} {asker.stdout.read()!r}")
    os.kill(proc.pid, signal.SIGSTOP)
    try:
        t = time.monotonic()
        asker.stdin.write("go\n")
        asker.stdin.flush()
        end = t + stopped_s
        while time.monotonic() < end and asker.poll() is None:
            time.sleep(0.05)
    finally:
        os.kill(proc.pid, signal.SIGCONT)
    try:
        out, _ = asker.communicate(timeout=d.ANSWER_S + 30)
    except subprocess.TimeoutExpired:
        asker.kill()
        out, _ = asker.communicate()
    return asker.returncode, out, time.monotonic() - t


def main(program):
    t0 = time.monotonic()
    with d.program_in_folder(program, "vantor-frozen-") as (proc, _):
        d.find(d.main_window(d.app()), "CAN_Init", "push button")
        code, out, took = ask_while_stopped(proc, STOPPED_S)
        print(f"stopped {STOPPED_S:.0f} s: the check ended with {code} after {took:.1f} s:\n{out}", flush=True)
        if code == 0 or "FAIL: the program left '" not in out or "unanswered" not in out:
            d.fail_later(f"a program stopped for {STOPPED_S:.0f} s: the check did not fail naming the call unanswered")
        if not d.ANSWER_S - 1 <= took <= d.ANSWER_S + 5:
            d.fail_later(f"a program stopped for {STOPPED_S:.0f} s: the check failed after {took:.1f} s, "
                         f"a call is given {d.ANSWER_S:.0f} s")
        code, out, took = ask_while_stopped(proc, SLOW_S)
        print(f"stopped {SLOW_S:.0f} s: the check ended with {code} after {took:.1f} s:\n{out}", flush=True)
        if code != 0 or "answered after" not in out:
            d.fail_later(f"a program that answers after {SLOW_S:.0f} s fails the check")
    print(f"frozen program: {time.monotonic() - t0:.0f} s", flush=True)
    d.finish("a stopped program fails a check naming the call; a slow one does not")


main(sys.argv[1])
