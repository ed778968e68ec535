#!/usr/bin/env bash
# Identity creation and reload in a stand-in Windows tree. Prints a table of
# the load's wall time, the time spent in the PowerShell stand-ins and the
# client's own work (the difference); the target for loading an existing
# identity is under 20 ms of the client's own work. Release build, no
# sanitizers; needs only the packages of scripts/setup.sh.
#
#   bench/identity/run.sh          # 20 runs
#   RUNS=5 bench/identity/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${RUNS:-20}
out=bench/out/identity
build="$out/build"

cmake -S bench/identity -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target identity_bench winstub >/dev/null

rm -rf "$out/tree"
mapfile -t tree_env < <(ORVEK_WINSTUB="$build/tools/winstubs/winstub" \
    tools/winstubs/make-tree "$out/tree")
env "${tree_env[@]}" "$build/identity_bench" "$runs"
