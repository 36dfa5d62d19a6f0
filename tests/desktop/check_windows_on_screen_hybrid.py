# Every window on the screen, on a Hybrid unit (the widest register windows), opened in the
# main window's order (the order that widens the register windows early).
# sizes: 1920x1080
import sys

import windows_on_screen

windows_on_screen.run(sys.argv[1], "hybrid", {"1920x1080": "forward"})
