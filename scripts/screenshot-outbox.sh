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
# shellcheck source=screenshot-lib.sh
source scripts/screenshot-lib.sh
build_for_screenshot "${ORVEK_SCREENSHOT_PRESET:-dev}"
customer_tree
start_xvfb

# Push polls every 2 s, so that the server's return is seen soon.
env "${tree_env[@]}" ORVEK_DEV_PUSH_POLL_MS=2000 "$bin/ORVEK_Service" >/dev/null 2>&1 &
client=$!
sleep 5

click 106 311 1.5                 # "Заявка" in the side navigation
click 1146 548                    # "ORVEK": the shop's address
click 800 618                     # "Кабинет, этаж или отдел"
type_text "Бухгалтерия, 2 этаж"
click 800 700                     # "Описание проблемы"
type_text "Нет интернета во всём офисе, роутер мигает красным."
xdotool mousemove 800 500 click --repeat 8 5   # the page scrolled to its end
sleep 0.8
click 790 577 3                   # "Отправить заявку"

save_screen "$output/outbox-queued.png"

"$bin/orvek-devserver" --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!
sleep 6
save_screen "$output/outbox-sent.png"
