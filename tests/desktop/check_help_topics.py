# Every help topic of every window on the real desktop, each opened after another topic of a
# different size: it opens at its own size and no line of ours wraps (help_topics.py). One unit
# model on each screen size.
# sizes: 1920x1080 1366x768
import sys

import help_topics

help_topics.run(sys.argv[1], {"1920x1080": "zrk_open_loop", "1366x768": "wpl"})
