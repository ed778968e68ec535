#!/usr/bin/env bash
# Sets up, builds and runs every test (sanitizer build, widgets offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test
