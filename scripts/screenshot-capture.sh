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
# shellcheck source=screenshot-lib.sh
source scripts/screenshot-lib.sh
build_for_screenshot "${BUILD_PRESET:-dev}"
customer_tree
mkdir -p "$work/temp"

start_xvfb
"$bin/orvek-devserver" --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!

env "${tree_env[@]}" TMP="$work/temp" "$bin/ORVEK_Service" >/dev/null 2>&1 &
client=$!
# The window, then its first pages' work (the sanitizer build is slow).
timeout 60 xdotool search --sync --onlyvisible --name "ORVEK Service" >/dev/null
sleep 6

# Typed slowly: the sanitizer build may be under way.
type_delay=150
type_pause=0.5

click 106 311 1.5                 # "Заявка" in the side navigation
click 800 700                     # "Описание проблемы"
type_text "Принтер пишет: ошибка драйвера."
xdotool mousemove 800 500 click --repeat 8 5   # the page scrolled to its end
sleep 0.8
click 891 525 3                   # "Снимок экрана"

save_screen "$output"
