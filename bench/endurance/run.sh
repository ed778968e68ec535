#!/usr/bin/env bash
# The client's endurance, in an optimised build without sanitizers
# (build-endurance; CTest runs a short version of each under the sanitizers,
# label "endurance"):
#
#   kills  the identity's creation, migration and repair killed with SIGKILL
#          at random moments, KILLS times (1000)
#   race   two first starts at once in one stand-in tree, RACES rounds (200)
#   soak   the real client against the development server with a failure plan
#          while a driver sends requests and loads the history, SOAK_SECONDS
#          (1800), resident memory allowed to grow by RSS_LIMIT_MIB (5)
#
#   bench/endurance/run.sh              # all three
#   bench/endurance/run.sh soak         # one of them
#   SOAK_SECONDS=600 bench/endurance/run.sh soak
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ $# -eq 0 ]; then
    set -- kills race soak
fi
build=build-endurance

cmake --preset test -B "$build" -DORVEK_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target identity_endurance client_soak >/dev/null

status=0
for run in "$@"; do
    echo "== $run"
    case "$run" in
        kills) "$build/bin/identity_endurance" kills "${KILLS:-1000}" || status=1 ;;
        race) "$build/bin/identity_endurance" race "${RACES:-200}" || status=1 ;;
        soak) "$build/bin/client_soak" "${SOAK_SECONDS:-1800}" \
            --rss-limit-mib "${RSS_LIMIT_MIB:-5}" || status=1 ;;
        *) echo "unknown run: $run (kills, race or soak)" >&2; exit 2 ;;
    esac
done
exit "$status"
