# Every window on the screen, on a Hybrid unit (its windows are among the widest).
# sizes: 1920x1080 1366x768
import sys

import windows_on_screen

windows_on_screen.run(sys.argv[1], "hybrid", ["forward", "reverse"])
