#!/usr/bin/env bash
# Identity creation and reload in a stand-in Windows tree. Prints a table of
# the load's wall time, the time spent in the PowerShell stand-ins and the
# client's own work (the difference); the target for loading an existing
# identity is under 20 ms of the client's own work. Optimised build, no
# sanitizers; needs only the packages of scripts/setup.sh.
#
#   bench/identity/run.sh          # 20 runs
#   RUNS=5 bench/identity/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${RUNS:-20}
out=bench/out/identity

cmake --preset dev >/dev/null
cmake --build --preset dev -j2 --target identity_bench winstub >/dev/null

rm -rf "$out/tree"
mapfile -t tree_env < <(tools/winstubs/make-tree "$out/tree")
env "${tree_env[@]}" build/bin/identity_bench "$runs"
