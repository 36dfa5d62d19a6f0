#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the simulated drive.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec ./build/vantor "$@"
