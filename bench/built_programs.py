"""The built programs a benchmark script times: the build folder from its first argument
(default: build/), Tembrola (or the program its second argument names) and the bare curses
yardstick; it ends the script with what to build when one is missing."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def built_programs():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    program = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(build, "tembrola")
    bare = os.path.join(build, "bench", "tembrola_bare_curses")
    for needed in (program, bare):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: cmake -DTEMBROLA_BENCH=ON and build tembrola tembrola_bare_curses")
    return build, program, bare
