#!/usr/bin/env bash
# Sets up, builds and runs the client against the development server and a
# stand-in Windows tree in build/winroot. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset dev
cmake --build --preset dev -j "$(nproc)"

# The client runs from its installation folder in the tree, beside the
# scripts that the company's setup puts there.
tree=build/winroot
mapfile -t tree_env < <(tools/winstubs/make-tree --program build/bin/ORVEK_Service "$tree")
program="$tree/Program Files/ORVEK Service/ORVEK_Service"

# The server also stands in for the RustDesk server's two ports and confirms
# the agent's ID by itself, so that remote help runs to its connection number.
build/bin/orvek-devserver --data build/devserver-data \
    --rustdesk-id-port 21116 --rustdesk-relay-port 21117 --confirm-rustdesk-after 3 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

if [ -n "${DISPLAY:-}" ]; then
    env "${tree_env[@]}" "$program" "$@"
else
    echo "No display: running under Xvfb (use scripts/screenshot.sh to see it)."
    env "${tree_env[@]}" xvfb-run -a "$program" "$@"
fi
