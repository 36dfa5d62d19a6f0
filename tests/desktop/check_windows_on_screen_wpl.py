# Every window on the screen, on a WPL unit, opened in reverse of the main window's order on one
# screen and in its order on the other.
# sizes: 1920x1080 1366x768
import sys

import windows_on_screen

windows_on_screen.run(sys.argv[1], "wpl", {"1920x1080": "reverse", "1366x768": "forward"})
