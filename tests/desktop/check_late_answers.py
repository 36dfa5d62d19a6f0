# A window the program grows while the window system's answers come late. On a loaded machine the
# window manager and the program wait for a processor now and then, and the answers to the
# program's requests come late, several at once, an answer to an earlier request after a later
# request went out. Here both are stopped for short random moments (as a loaded machine stops
# them) while "Renesas IIC Registers" opens with cycle reading on where the window manager puts
# it, touching the screen's bottom: the drive's values make it wider than the screen and a few
# pixels taller, and the kit moves it up. Each time (the program started anew, so that the window
# opens for the first time), once it has settled: its frame lies wholly on the screen, and it is
# as wide as the screen (a window left narrower scrolls values the screen has room for).
# sizes: 1366x768
import os
import random
import signal
import sys
import threading
import time

import desktop as d
import windows_on_screen as wos

ROUNDS = 4
STOP_MS = (10, 150)   # how long a process is stopped
GAP_MS = (20, 250)    # between stops


def window_manager():
    """The process id of this desktop's window manager."""
    display = ("DISPLAY=" + os.environ["DISPLAY"]).encode()
    for p in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip() != "openbox":
                    continue
            with open(f"/proc/{p}/environ", "rb") as f:
                if display in f.read().split(b"\0"):
                    return int(p)
        except OSError:
            continue
    d.fail("no window manager on this desktop")


class Stops:
    """Stops one of the processes now and then, for a short while, until ended."""

    def __init__(self, pids, seed):
        self.pids, self.rnd, self.done = pids, random.Random(seed), threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.done.wait(self.rnd.uniform(*GAP_MS) / 1000):
            pid = self.rnd.choice(self.pids)
            try:
                os.kill(pid, signal.SIGSTOP)
                time.sleep(self.rnd.uniform(*STOP_MS) / 1000)
            finally:
                try:
                    os.kill(pid, signal.SIGCONT)
                except ProcessLookupError:
                    pass

    def end(self):
        self.done.set()
        self.thread.join()


def main(program):
    seed = int(os.environ.get("VANTOR_STOPS_SEED", random.randrange(1 << 30)))
    print(f"stops seed {seed} (VANTOR_STOPS_SEED={seed} makes the same stops again)", flush=True)
    wm = window_manager()
    title = wos.window_titles()[35]
    faults = []
    for k in range(ROUNDS):
        r = wos.Run(program, "hybrid")
        try:
            r.open_adapter()
            stops = Stops([wm, r.proc.pid], seed + k)
            try:
                r.click(r.main, "Renesas IIC Registers")
                r.node(title)
                time.sleep(2.0)  # the window's first turns, its values arriving
            finally:
                stops.end()
            w = r.settle(title)
            print(f"round {k}: frame {wos.rect(w['frame'])}", flush=True)
            if not wos.inside(w["frame"], r.area):
                r.fault(f'"{title}" (round {k}): frame {wos.rect(w["frame"])} not wholly on the screen')
            if w["frame"][2] != r.area[2]:
                r.fault(f'"{title}" (round {k}): frame {wos.rect(w["frame"])} narrower than the screen its values are wider than')
            faults += r.faults
        finally:
            r.close()
    if faults:
        sys.exit(1)
    print("ok", flush=True)


if __name__ == "__main__":
    main(sys.argv[1])
