#!/usr/bin/env bash
# Start-up and idle figures of the Windows product, ORVEK_Service.exe from its
# installation folder, against a bare Qt Widgets window built with the same
# Windows SDK and shipped with the same Qt DLLs and plug-ins. Both run under
# one Wine server and one Xvfb server (started with -noreset, as a desktop
# session's server runs), first on an idle machine, then with both cores kept
# busy by a CPU load. The product runs as a customer's would: the PowerShell
# stand-in where Windows keeps PowerShell, a filled-in profile, the
# development server on its loopback ports. Prints a table.
#
#   bench/windows/run.sh            # full run: 10 starts each, 30 s + 60 s idle each
#   RUNS=3 IDLE=5 WATCH=10 bench/windows/run.sh   # a quick look
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

runs=${RUNS:-10}
idle=${IDLE:-30}
watch=${WATCH:-60}
out="$root/bench/out/windows"
mkdir -p "$out"

scripts/setup.sh
sdk=$(scripts/windows-sdk.sh)
if [ -z "$sdk" ]; then
    echo "No Windows SDK (ORVEK_WINDOWS_SDK, or ../shared/windows-sdk/orvek-mingw-sdk.tar.xz)" >&2
    exit 1
fi
export ORVEK_WINDOWS_SDK_ROOT="$sdk"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target ORVEK_Service app winstub >/dev/null
cmake --build --preset windows --target orvek_zip >/dev/null
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target orvek-devserver >/dev/null
cmake -S bench/windows -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/orvek-mingw-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$sdk" >/dev/null
cmake --build "$out/build" >/dev/null
g++ -std=c++20 -O2 bench/frame_probe.cpp -o "$out/frame_probe" -lX11 -lXdamage

# The Wine session, the PowerShell stand-in, the customer's profile and the
# development server, as the product's end-to-end test lays them out.
state="$out"
rm -rf "$out/wine" "$out/devserver" "$out/ports.json"
# shellcheck source=../../tests/product/wine-product-lib.sh
source tests/product/wine-product-lib.sh
start_wine_session
load=()
cleanup() {
    [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true
    stop_wine_session
}
trap cleanup EXIT

# The installation where the setup puts it, and the bare window in a folder
# of its own with the same Qt and MinGW DLLs and plug-ins.
product="$drive_c/Program Files/ORVEK Service"
cp -r "build-windows/ORVEK Service" "$product"
bare="$drive_c/bare"
mkdir -p "$bare"
cp "$product"/*.dll "$bare/"
for plugins in platforms styles imageformats; do
    cp -r "$product/$plugins" "$bare/"
done
cp "$out/build/bare_window.exe" "$bare/"
cp "$out/build/process_memory.exe" "$drive_c/"

install_powershell_stand_in build-windows/winstubs/winstub.exe "$product"
write_customer_profile
# On free ports; the product finds them through the ORVEK_DEV_* variables.
start_devserver build/bin/orvek-devserver

wine_bin=$(command -v wine64 || echo /usr/lib/wine/wine64)
DISPLAY=":$(head -n1 "$WINE_SESSION_STATE/display")"
export DISPLAY WINEPREFIX="$WINE_SESSION_STATE/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

# The pointer rests away from both windows, as while the customer works in
# other programs: over a window, Wine asks the X server where the pointer is
# every 400 ms for the window's mouse-leave tracking, which Windows does not.
xdotool mousemove 1919 1079

bare_exe='C:\bare\bare_window.exe'
product_exe='C:\Program Files\ORVEK Service\ORVEK_Service.exe'

# shellcheck source=../common/figures.sh
source bench/common/figures.sh

# What a start left behind (PowerShell stand-ins ending, the X server freeing
# its resources) must not weigh on the next.
settle() {
    for _ in $(seq 100); do
        pgrep -f 'powershell.exe' >/dev/null || break
        sleep 0.1
    done
    sleep 1
}

# Milliseconds of processor time the process has used so far.
cpu_ms() {
    awk -v tick="$(getconf CLK_TCK)" '{print ($14 + $15) * 1000 / tick}' "/proc/$1/stat"
}

# One start: "MILLISECONDS CPU_MS" to the first frame.
one_start() {
    local title=$1 program=$2 pid ms cpu
    read -r pid ms < <("$out/frame_probe" "$title" "$wine_bin" "$program")
    cpu=$(cpu_ms "$pid")
    stop "$pid"
    settle
    echo "$ms $cpu"
}

# $runs starts of each, in pairs (the order alternating), since the load of
# a shared machine drifts: "BARE_MS PRODUCT_MS RATIO BARE_CPU PRODUCT_CPU",
# each the median, the ratio that of the pairs.
first_frames() {
    local bare_ms=() orvek_ms=() ratios=() bare_cpu=() orvek_cpu=()
    for ((i = 0; i < runs; i++)); do
        local b o
        if ((i % 2 == 0)); then
            b=$(one_start "Bare window" "$bare_exe")
            o=$(one_start "ORVEK Service" "$product_exe")
        else
            o=$(one_start "ORVEK Service" "$product_exe")
            b=$(one_start "Bare window" "$bare_exe")
        fi
        read -r bm bc <<<"$b"
        read -r om oc <<<"$o"
        bare_ms+=("$bm") orvek_ms+=("$om") bare_cpu+=("$bc") orvek_cpu+=("$oc")
        ratios+=("$(awk -v a="$om" -v b="$bm" 'BEGIN {printf "%.3f", a / b}')")
    done
    echo "$(printf '%s\n' "${bare_ms[@]}" | median) $(printf '%s\n' "${orvek_ms[@]}" | median)" \
        "$(printf '%s\n' "${ratios[@]}" | median 2) $(printf '%s\n' "${bare_cpu[@]}" | median)" \
        "$(printf '%s\n' "${orvek_cpu[@]}" | median)"
}

# "TID COUNT" for each thread of the Wine process: the times it gave up the
# processor to wait, each a wake-up when the wait ends. Involuntary switches
# are left out: under the CPU load they count the load, not the program.
switch_counts() {
    local f
    for f in /proc/"$1"/task/*/status; do
        local tid=${f#/proc/"$1"/task/}
        echo "${tid%/status} $(awk '$1 == "voluntary_ctxt_switches:" {print $2}' "$f" 2>/dev/null || echo 0)"
    done
}

# Switches between two snapshots, per thread: a thread that ended in between
# must not count against the others; one that started counts from zero.
switches_between() {
    awk 'NR == FNR {before[$1] = $2; next} {total += $2 - before[$1]} END {print total + 0}' \
        <(echo "$1") <(echo "$2")
}

# Private bytes and working set (KiB) as Windows reports them after $idle s,
# then the Wine process's wake-ups over $watch s.
idle_figures() {
    local program=$1 name=$2
    "$wine_bin" "$program" >/dev/null 2>&1 &
    local pid=$!
    sleep "$idle"
    local memory before after
    memory=$("$wine_bin" 'C:\process_memory.exe' "$name" 2>/dev/null | tr -d '\r')
    before=$(switch_counts "$pid")
    sleep "$watch"
    after=$(switch_counts "$pid")
    stop "$pid"
    settle
    echo "$memory $(switches_between "$before" "$after")"
}

mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

measure() {
    local label=$1
    local bare_frame orvek_frame frame_ratio bare_cpu orvek_cpu
    read -r bare_frame orvek_frame frame_ratio bare_cpu orvek_cpu < <(first_frames)
    local bare_private bare_ws bare_switches orvek_private orvek_ws orvek_switches
    read -r bare_private bare_ws bare_switches < <(idle_figures "$bare_exe" bare_window.exe)
    read -r orvek_private orvek_ws orvek_switches < <(idle_figures "$product_exe" ORVEK_Service.exe)

    printf '\n%s\n' "$label"
    printf '%-36s %12s %14s %7s  %s\n' "figure" "bare window" "ORVEK_Service" "ratio" "goal"
    printf '%-36s %12s %14s %7s  %s\n' "start to first frame, median (ms)" "$bare_frame" \
        "$orvek_frame" "$frame_ratio" "ratio <= 1.5 (median of the pairs' ratios)"
    printf '%-36s %12s %14s %7s\n' "processor time to first frame (ms)" "$bare_cpu" \
        "$orvek_cpu" "$(ratio "$orvek_cpu" "$bare_cpu")"
    printf '%-36s %12s %14s %7s  %s\n' "private bytes after ${idle} s idle (MiB)" \
        "$(mib "$bare_private")" "$(mib "$orvek_private")" "$(ratio "$orvek_private" "$bare_private")" \
        "<= bare + 20 MiB ($(mib $((orvek_private - bare_private))) above)"
    printf '%-36s %12s %14s %7s\n' "working set after ${idle} s idle (MiB)" "$(mib "$bare_ws")" \
        "$(mib "$orvek_ws")" "$(ratio "$orvek_ws" "$bare_ws")"
    printf '%-36s %12s %14s %7s  %s\n' "wake-ups in ${watch} s idle" "$bare_switches" \
        "$orvek_switches" "+$((orvek_switches - bare_switches))" "only the named timers"
}

measure "Idle machine ($runs starts each; Wine $("$wine_bin" --version))"

# Every core busy, at the programs' own priority, for the whole second run.
for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    load+=($!)
done
measure "Both cores kept busy"
