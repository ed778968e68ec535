#!/usr/bin/env bash
# Runs the client under Xvfb against the development server and a stand-in
# Windows tree, and saves a screenshot of the screen (default docs/screenshot.png).
#
#   scripts/screenshot.sh [OUTPUT.png] [SECONDS_TO_WAIT]
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/screenshot.png}
wait_seconds=${2:-4}

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" >/dev/null

work=$(mktemp -d)
mapfile -t tree_env < <(tools/winstubs/make-tree "$work/winroot")
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1300x740x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
build/bin/orvek-devserver --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!
trap 'kill "$client" "$server" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

env "${tree_env[@]}" DISPLAY="$display" build/bin/ORVEK_Service >/dev/null 2>&1 &
client=$!
sleep "$wait_seconds"
mkdir -p "$(dirname "$output")"
DISPLAY="$display" import -window root "$output"
echo "Saved $output"
