# Every window on the screen, on a ZRK open-loop unit (the simulated drive's default model),
# opened in the main window's order on one screen and in reverse on the other.
# sizes: 1920x1080 1366x768
import sys

import windows_on_screen

windows_on_screen.run(sys.argv[1], "zrk-open-loop", {"1920x1080": "forward", "1366x768": "reverse"})
