#!/usr/bin/env bash
# Installs what is missing, builds the program (the program alone: the tests and benchmarks are
# left to scripts/test.sh and scripts/build.sh) and starts it, on the simulated drive unless an
# adapter is named. The program runs in the folder the command was given in, so its settings file
# is kept there.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/deps.sh"
source "$repo/scripts/builddir.sh"
forget_foreign_build "$repo/build"
# The first build of a checkout (no build/ yet) is made for the quickest first window: optimised
# without debug information, the sources compiled a few at a time in combined units. Once build/
# exists it is built as it was configured (scripts/build.sh configures it for its own build).
if [ ! -f "$repo/build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVANTOR_UNITY=ON -DVANTOR_UNITY_BATCH=8 -DVANTOR_PCH=OFF >/dev/null
fi
cmake --build "$repo/build" -j "$(nproc)" --target vantor
exec "$repo/build/vantor" "$@"
