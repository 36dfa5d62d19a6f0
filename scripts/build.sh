#!/usr/bin/env bash
# Configures and builds into build/ (program, tests and benchmarks), file by file with precompiled
# headers, also where scripts/run.sh made build/ for its quicker first build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/builddir.sh
forget_foreign_build build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_UNITY=OFF -DVANTOR_PCH=ON >/dev/null
cmake --build build -j "$(nproc)"
