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

# shellcheck source=screenshot-lib.sh
source scripts/screenshot-lib.sh
build_for_screenshot dev
customer_tree
mkdir -p "$work/files"
head -c 180000 /dev/urandom >"$work/files/printer-error.jpg"
head -c 42000 /dev/urandom >"$work/files/service-report-december-2026.pdf"

start_xvfb
"$bin/orvek-devserver" --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!

env "${tree_env[@]}" "$bin/ORVEK_Service" >/dev/null 2>&1 &
client=$!
sleep 5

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

save_screen "$output"
