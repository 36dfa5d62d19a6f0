#!/usr/bin/env bash
# Writes the example firmware files of examples/ anew (the generator: tests/tools/make_examples.cpp,
# the files' contents: tests/example_firmware.h). The tests check the files match what it writes.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/deps.sh"
source "$repo/scripts/builddir.sh"
forget_foreign_build "$repo/build"
# build/ as it is, or configured anew when there is none
[ -f "$repo/build/CMakeCache.txt" ] || cmake -S "$repo" -B "$repo/build" -G Ninja >/dev/null
cmake --build "$repo/build" -j "$(nproc)" --target vantor-examples
"$repo/build/vantor-examples" "$repo/examples"
