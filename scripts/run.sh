#!/usr/bin/env bash
# Sets up, builds and runs the client against the development server and a
# stand-in Windows tree in build/winroot. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"

tree=build/winroot
mapfile -t tree_env < <(tools/winstubs/make-tree "$tree")

build/bin/orvek-devserver --data build/devserver-data &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

if [ -n "${DISPLAY:-}" ]; then
    env "${tree_env[@]}" build/bin/ORVEK_Service "$@"
else
    echo "No display: running under Xvfb (use scripts/screenshot.sh to see it)."
    env "${tree_env[@]}" xvfb-run -a build/bin/ORVEK_Service "$@"
fi
