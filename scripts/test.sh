#!/usr/bin/env bash
# Installs what is missing, builds everything (program, tests, benchmarks) with AddressSanitizer
# and UndefinedBehaviorSanitizer (build-asan/) and runs the tests there headless, the fuzz
# targets' seed runs included. Any sanitizer report fails the run. One build serves all, so the
# run costs one compile of the code, in combined units (a unity build: a fraction of the compile
# time of file by file); the program for use is built by scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/builddir.sh
forget_foreign_build build-asan
jobs="${VANTOR_JOBS:-$(nproc)}"

# Qt keeps some of its allocations until the process ends: leak reports are off, every other
# report stops the process with an error.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# A compiler cache, where the machine has one, serves rebuilds in other checkouts of the tree.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g0" \
  -DVANTOR_SANITIZE=ON -DVANTOR_UNITY=ON -DVANTOR_PCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-asan -j "$jobs"

export QT_QPA_PLATFORM=offscreen
cd build-asan
ctest --output-on-failure -j "$jobs" --timeout 300
