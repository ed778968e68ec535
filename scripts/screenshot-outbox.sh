#!/usr/bin/env bash
# The outbox in the running client under Xvfb, driven as a customer would
# with xdotool: a request sent while the development server is not there
# (docs/outbox-queued.png), then the server started and the kept request
# sent by itself (docs/outbox-sent.png). ORVEK_SCREENSHOT_PRESET=test takes
# the test build's client instead of the development build's.
#
#   scripts/screenshot-outbox.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs}
preset=${ORVEK_SCREENSHOT_PRESET:-dev}
bin=$([ "$preset" = test ] && echo build-test/bin || echo build/bin)

scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target ORVEK_Service app winstub orvek-devserver >/dev/null

work=$(mktemp -d)
mapfile -t tree_env < <(ORVEK_WINSTUB="$PWD/$bin/winstub" tools/winstubs/make-tree "$work/winroot")
appdata=$(printf '%s\n' "${tree_env[@]}" | sed -n 's/^APPDATA=//p')
mkdir -p "$appdata/ORVEK Service"
cat >"$appdata/ORVEK Service/preferences.json" <<'JSON'
{"phone": "+77011234567", "first_name": "Алия", "last_name": "Ахметова", "company": "ТОО Ромашка"}
JSON

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1300x740x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
client=
server=
trap 'kill $client $server "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

# Push polls every 2 s, so that the server's return is seen soon.
env "${tree_env[@]}" DISPLAY="$display" ORVEK_DEV_PUSH_POLL_MS=2000 \
    "$bin/ORVEK_Service" >/dev/null 2>&1 &
client=$!
export DISPLAY="$display"
sleep 5

# Positions on the screen: the window stands at (10, 10), 1280 x 720. There
# is no window manager, so keys go where the pointer last clicked.
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
type_text() { xdotool type --delay 80 "$1"; sleep 0.3; }

click 106 311 1.5                 # "Заявка" in the side navigation
click 1146 548                    # "ORVEK": the shop's address
click 800 618                     # "Кабинет, этаж или отдел"
type_text "Бухгалтерия, 2 этаж"
click 800 700                     # "Описание проблемы"
type_text "Нет интернета во всём офисе, роутер мигает красным."
xdotool mousemove 800 500 click --repeat 8 5   # the page scrolled to its end
sleep 0.8
click 790 577 3                   # "Отправить заявку"

mkdir -p "$output"
import -window root "$output/outbox-queued.png"
echo "Saved $output/outbox-queued.png"

"$bin/orvek-devserver" --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!
sleep 6
import -window root "$output/outbox-sent.png"
echo "Saved $output/outbox-sent.png"
