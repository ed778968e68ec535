#!/usr/bin/env bash
# "Снимок экрана" on the request page of the running client under Xvfb,
# pressed as a customer would with xdotool: the window leaves the screen, the
# desktop is captured and comes back as a chip. Saves docs/screenshot-chip.png
# unless told otherwise. BUILD_PRESET=test takes the sanitizer build
# (build-test) in place of the development one.
#
#   scripts/screenshot-capture.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/screenshot-chip.png}
preset=${BUILD_PRESET:-dev}
case $preset in
    dev) build=build ;;
    test) build=build-test ;;
    *) echo "BUILD_PRESET: dev or test" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target ORVEK_Service app winstub orvek-devserver >/dev/null

work=$(mktemp -d)
mapfile -t tree_env < <(ORVEK_WINSTUB="$PWD/$build/bin/winstub" tools/winstubs/make-tree "$work/winroot")
appdata=$(printf '%s\n' "${tree_env[@]}" | sed -n 's/^APPDATA=//p')
mkdir -p "$appdata/ORVEK Service" "$work/temp"
cat >"$appdata/ORVEK Service/preferences.json" <<'JSON'
{"phone": "+77011234567", "first_name": "Алия", "last_name": "Ахметова", "company": "ТОО Ромашка"}
JSON

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1300x740x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$build/bin/orvek-devserver" --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!
trap 'kill "$client" "$server" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

env "${tree_env[@]}" TMP="$work/temp" DISPLAY="$display" "$build/bin/ORVEK_Service" >/dev/null 2>&1 &
client=$!
export DISPLAY="$display"
# The window, then its first pages' work (the sanitizer build is slow).
timeout 60 xdotool search --sync --onlyvisible --name "ORVEK Service" >/dev/null
sleep 6

# Positions on the screen: the window stands at (10, 10), 1280 x 720. There
# is no window manager, so keys go where the pointer last clicked.
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
type_text() { xdotool type --delay 150 "$1"; sleep 0.5; }

click 106 311 1.5                 # "Заявка" in the side navigation
click 800 700                     # "Описание проблемы"
type_text "Принтер пишет: ошибка драйвера."
xdotool mousemove 800 500 click --repeat 8 5   # the page scrolled to its end
sleep 0.8
click 891 525 3                   # "Снимок экрана"

mkdir -p "$(dirname "$output")"
import -window root "$output"
echo "Saved $output"
