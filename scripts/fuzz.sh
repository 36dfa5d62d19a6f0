#!/usr/bin/env bash
# A long fuzz campaign with libFuzzer: builds the fuzz targets with clang into build-fuzz/ and
# runs each for SECONDS (default 600) on a working copy of its seed corpus. New inputs stay in
# build-fuzz/corpus/<name>/, crashes and hangs go to build-fuzz/findings/<name>/ (copy a finding
# into tests/fuzz/corpus/<name>/ once it is mended, so the test run keeps it).
# Usage: scripts/fuzz.sh [SECONDS] [NAME...]   (NAME: fuzz_<NAME>.cpp in tests/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
source scripts/builddir.sh
forget_foreign_build build-fuzz
# clang, and its runtime libraries (libFuzzer and the sanitizers), which clang only recommends:
# where recommended packages are not installed, clang alone cannot link a fuzz target.
missing=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
seconds="${1:-600}"
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do n="$(basename "$f" .cpp)"; names+=("${n#fuzz_}"); done
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOR_FUZZ=ON -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' "${names[@]}")

export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
status=0
for n in "${names[@]}"; do
  mkdir -p "build-fuzz/corpus/$n" "build-fuzz/findings/$n"
  cp -n tests/fuzz/corpus/"$n"/* "build-fuzz/corpus/$n/" 2>/dev/null || true
  echo "== fuzz_$n for ${seconds}s"
  ./build-fuzz/tests/fuzz/fuzz_"$n" "build-fuzz/corpus/$n" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="build-fuzz/findings/$n/" -print_final_stats=1 || status=1
done
exit $status
