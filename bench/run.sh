#!/usr/bin/env bash
# Start-up and idle figures of ORVEK_Service against a bare Qt Widgets window,
# both under one Xvfb server started with -noreset (as a desktop session's
# server runs). Prints a table; needs only Debian packages (scripts/setup.sh).
#
#   bench/run.sh            # full run: 10 starts each, 30 s + 60 s idle each
#   RUNS=3 IDLE=5 WATCH=10 bench/run.sh   # a quick look
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-10}
idle=${IDLE:-30}
watch=${WATCH:-60}
out=bench/out
mkdir -p "$out"

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target ORVEK_Service app orvek-devserver winstub >/dev/null

qt_flags=$(pkg-config --cflags --libs Qt6Widgets)
g++ -std=c++20 -O2 -fPIC bench/bare_window.cpp -o "$out/bare_window" $qt_flags
g++ -std=c++20 -O2 bench/frame_probe.cpp -o "$out/frame_probe" -lX11 -lXdamage

display=:77
Xvfb "$display" -noreset -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
rm -rf "$out/winroot" "$out/devserver-data"
mapfile -t tree_env < <(tools/winstubs/make-tree "$out/winroot")
build/bin/orvek-devserver --data "$out/devserver-data" >/dev/null 2>&1 &
server=$!
trap 'kill "$xvfb" "$server" 2>/dev/null || true' EXIT
sleep 1

export DISPLAY=$display
run_env=(env "${tree_env[@]}" QT_QPA_PLATFORM=xcb)

# shellcheck source=common/figures.sh
source bench/common/figures.sh

# Median of the start-to-first-frame times of $runs starts.
first_frame() {
    local title=$1; shift
    local times=()
    for ((i = 0; i < runs; i++)); do
        local pid ms
        read -r pid ms < <("${run_env[@]}" "$out/frame_probe" "$title" "$@")
        times+=("$ms")
        stop "$pid"
        # What the last start left behind (its helpers ending, the X server
        # freeing its resources) must not weigh on the next.
        sleep 1
    done
    printf '%s\n' "${times[@]}" | median
}

status_kib() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }

# "TID COUNT" for each thread: the times it was switched in (schedstat).
switch_counts() {
    local f
    for f in /proc/"$1"/task/*/schedstat; do
        local tid=${f#/proc/"$1"/task/}
        echo "${tid%/schedstat} $(awk '{print $3}' "$f" 2>/dev/null || echo 0)"
    done
}

# Switches between two snapshots, per thread: a thread that ended in between
# (Qt's pool threads end after 30 s idle) must not count against the others;
# one that started counts from zero.
switches_between() {
    awk 'NR == FNR {before[$1] = $2; next} {total += $2 - before[$1]} END {print total + 0}' \
        <(echo "$1") <(echo "$2")
}

# Resident and private memory after $idle s, then context switches over $watch s.
idle_figures() {
    "${run_env[@]}" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$idle"
    local rss anon shmem before after
    rss=$(status_kib "$pid" VmRSS)
    anon=$(status_kib "$pid" RssAnon)
    shmem=$(status_kib "$pid" RssShmem)
    before=$(switch_counts "$pid")
    sleep "$watch"
    after=$(switch_counts "$pid")
    stop "$pid"
    echo "$rss $((anon + shmem)) $(switches_between "$before" "$after")"
}

bare_frame=$(first_frame "Bare window" "$out/bare_window")
orvek_frame=$(first_frame "ORVEK Service" build/bin/ORVEK_Service)
read -r bare_rss bare_private bare_switches < <(idle_figures "$out/bare_window")
read -r orvek_rss orvek_private orvek_switches < <(idle_figures build/bin/ORVEK_Service)

mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

printf '\n%-34s %14s %14s %8s  %s\n' "figure" "bare window" "ORVEK_Service" "ratio" "target"
printf '%-34s %14s %14s %8s  %s\n' "start to first frame, median (ms)" "$bare_frame" "$orvek_frame" \
    "$(ratio "$orvek_frame" "$bare_frame")" "ratio <= 1.5"
printf '%-34s %14s %14s %8s  %s\n' "resident after ${idle} s idle (MiB)" "$(mib "$bare_rss")" \
    "$(mib "$orvek_rss")" "$(ratio "$orvek_rss" "$bare_rss")" "ratio <= 2"
printf '%-34s %14s %14s %8s  %s\n' "private (RssAnon+RssShmem, MiB)" "$(mib "$bare_private")" \
    "$(mib "$orvek_private")" "" "ORVEK <= 20 MiB"
printf '%-34s %14s %14s %8s  %s\n' "context switches in ${watch} s idle" "$bare_switches" \
    "$orvek_switches" "" "only the named timers"
