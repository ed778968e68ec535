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

# Published releases are signed with this build's development key.
build/bin/orvek-devserver --data build/devserver-data --release-key build/devkeys/release-dev.pem &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

# Installed in the tree when make-tree puts it there: only a client run from
# its installed place may drive the update helper.
program="$tree/Program Files/ORVEK Service/ORVEK_Service.exe"
[ -x "$program" ] || program=build/bin/ORVEK_Service

if [ -n "${DISPLAY:-}" ]; then
    env "${tree_env[@]}" "$program" "$@"
else
    echo "No display: running under Xvfb (use scripts/screenshot.sh to see it)."
    env "${tree_env[@]}" xvfb-run -a "$program" "$@"
fi
