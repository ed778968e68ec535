#!/usr/bin/env bash
# Sets up, builds and runs every test: the client with sanitizers (widgets
# offscreen), then the Windows host cross-built with MinGW-w64 under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

cmake --preset test
cmake --build --preset test -j "$(nproc)"
ctest --preset test

cmake --preset win32-host
cmake --build --preset win32-host -j "$(nproc)"
ctest --preset win32-host
