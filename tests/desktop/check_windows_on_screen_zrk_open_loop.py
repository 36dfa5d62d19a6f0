# Every window on the screen, on a ZRK open-loop unit (the simulated drive's default model),
# opened in reverse of the main window's order on the small screen.
# sizes: 1366x768
import sys

import windows_on_screen

windows_on_screen.run(sys.argv[1], "zrk-open-loop", {"1366x768": "reverse"})
