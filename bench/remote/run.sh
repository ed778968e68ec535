#!/usr/bin/env bash
# The computer description's collection, the agent's repair, the computer
# information dialog with a large description and a remote support request's
# wait for the agent's ID (2 s between attempts), each with the longest gap of
# the UI thread's event loop; the program runs from its installed place in a
# stand-in Windows tree, where the repair script is found.
set -euo pipefail
cd "$(dirname "$0")/../.."

out=bench/out/remote
mkdir -p "$out"

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target remote_bench winstub >/dev/null

rm -rf "$out/tree"
mapfile -t tree_env < <(tools/winstubs/make-tree --no-rustdesk --program build/bin/remote_bench "$out/tree")
env "${tree_env[@]}" QT_QPA_PLATFORM=offscreen \
    "$out/tree/Program Files/ORVEK Service/ORVEK_Service.exe"
