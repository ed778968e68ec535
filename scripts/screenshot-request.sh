#!/usr/bin/env bash
# The service request page in the running client under Xvfb, driven as a
# customer would with xdotool: a complete profile, "GPS" (the stand-in
# tree's GPS log and the development server's reverse lookup), a request
# sent, then two files attached. Saves docs/request.png unless told otherwise.
#
#   scripts/screenshot-request.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/request.png}

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target ORVEK_Service app winstub orvek-devserver >/dev/null

work=$(mktemp -d)
mapfile -t tree_env < <(tools/winstubs/make-tree "$work/winroot")
appdata=$(printf '%s\n' "${tree_env[@]}" | sed -n 's/^APPDATA=//p')
mkdir -p "$appdata/ORVEK Service" "$work/files"
cat >"$appdata/ORVEK Service/preferences.json" <<'JSON'
{"phone": "+77011234567", "first_name": "Алия", "last_name": "Ахметова", "company": "ТОО Ромашка"}
JSON
head -c 180000 /dev/urandom >"$work/files/printer-error.jpg"
head -c 42000 /dev/urandom >"$work/files/service-report-december-2026.pdf"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1300x740x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
build/bin/orvek-devserver --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!
trap 'kill "$client" "$server" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

env "${tree_env[@]}" DISPLAY="$display" build/bin/ORVEK_Service >/dev/null 2>&1 &
client=$!
export DISPLAY="$display"
sleep 5

# Positions on the screen: the window stands at (10, 10), 1280 x 720. There
# is no window manager, so keys go where the pointer last clicked.
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
type_text() { xdotool type --delay 80 "$1"; sleep 0.3; }

click 106 311 1.5                 # "Заявка" in the side navigation
click 1146 488 2                  # "GPS"
click 800 618                     # "Кабинет, этаж или отдел"
type_text "Бухгалтерия, 2 этаж"
click 800 700                     # "Описание проблемы"
type_text "Принтер HP не печатает, мигает индикатор ошибки."
xdotool mousemove 800 500 click --repeat 8 5   # the page scrolled to its end
sleep 0.8
click 790 577 2.5                 # "Отправить заявку"
click 1115 462 1.5                # "Добавить файлы": the file dialog
click 640 482                     # its file name
type_text "$work/files/"
xdotool key Return
sleep 0.8
type_text '"printer-error.jpg" "service-report-december-2026.pdf"'
xdotool key Return
sleep 1.5

mkdir -p "$(dirname "$output")"
import -window root "$output"
echo "Saved $output"
