#!/usr/bin/env bash
# Installs what is missing, builds the program (the program alone: the tests and benchmarks are
# left to scripts/test.sh and scripts/build.sh) and starts it, on the simulated drive unless an
# adapter is named. The program runs in the folder the command was given in, so its settings file
# is kept there.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bash "$repo/scripts/deps.sh"
cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" -j "$(nproc)" --target vantor
exec "$repo/build/vantor" "$@"
