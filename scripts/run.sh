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

# Published releases are signed with this build's development key. The server
# also stands in for the RustDesk server's two ports and confirms the agent's
# ID by itself, so that remote help runs to its connection number.
# A release downloads the setup of this tree's Windows build when there is one.
installer=()
[ ! -f build-windows/ORVEK_Service_Setup-dev.exe ] ||
    installer=(--installer build-windows/ORVEK_Service_Setup-dev.exe)
build/bin/orvek-devserver --data build/devserver-data --release-key build/devkeys/release-dev.pem \
    --rustdesk-id-port 21116 --rustdesk-relay-port 21117 --confirm-rustdesk-after 3 "${installer[@]}" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

# Only a client run from its installed place may drive the update helper.
program="$tree/Program Files/ORVEK Service/ORVEK_Service.exe"

if [ -n "${DISPLAY:-}" ]; then
    env "${tree_env[@]}" "$program" "$@"
else
    echo "No display: running under Xvfb (use scripts/screenshot.sh to see it)."
    env "${tree_env[@]}" xvfb-run -a "$program" "$@"
fi
