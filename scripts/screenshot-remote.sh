#!/usr/bin/env bash
# Runs the client from its installation folder in a stand-in Windows tree
# under Xvfb against the development server, opens the remote-help page and
# presses "Получить удалённую помощь" as a customer would (xdotool), saving
# the page idle, during a repair, after a failed repair and with a
# connection number:
#
#   scripts/screenshot-remote.sh [OUT_DIR] [BUILD_DIR]
#
# OUT_DIR defaults to build/remote-shots; BUILD_DIR to build (made by the dev
# preset; a test build works too).
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/remote-shots}
bin=${2:-build}/bin
mkdir -p "$out"

work=$(mktemp -d)
mapfile -t tree_env < <(ORVEK_WINSTUB="$bin/winstub" \
    tools/winstubs/make-tree --program "$bin/ORVEK_Service" "$work/winroot")
tree="$work/winroot"
program="$tree/Program Files/ORVEK Service/ORVEK_Service.exe"
# A customer who filled in the profile earlier.
mkdir -p "$tree/Users/customer/AppData/Roaming/ORVEK Service"
cat >"$tree/Users/customer/AppData/Roaming/ORVEK Service/preferences.json" <<'JSON'
{"phone": "+77011234567", "first_name": "Алия", "last_name": "Ахметова", "company": "ТОО Ромашка"}
JSON

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1300x740x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$bin/orvek-devserver" --data "$work/devserver-data" --request-port 0 --website-port 0 \
    --admin-port 0 --port-file "$work/ports.json" --rustdesk-id-port 0 \
    --rustdesk-relay-port 0 --confirm-rustdesk-after 3 >"$work/server.log" 2>&1 &
server=$!
trap 'kill "$client" "$server" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/ports.json" ] && break; sleep 0.1; done
port() { python3 -c "import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])" "$work/ports.json" "$1"; }

env "${tree_env[@]}" DISPLAY="$display" \
    ORVEK_DEV_REQUEST_ORIGIN="http://127.0.0.1:$(port request)" \
    ORVEK_DEV_WEBSITE_ORIGIN="http://127.0.0.1:$(port website)" \
    ORVEK_DEV_RUSTDESK_ID_PORT="$(port rustdesk_id)" \
    ORVEK_DEV_RUSTDESK_RELAY_PORT="$(port rustdesk_relay)" \
    "$program" >"$work/client.log" 2>&1 &
client=$!
sleep 8

shot() { DISPLAY="$display" import -window root "$out/$1.png"; echo "saved $out/$1.png"; }
click() { DISPLAY="$display" xdotool mousemove "$1" "$2" click 1; }
# The outcome shows below the panel: the page scrolls to it and back.
scroll() { DISPLAY="$display" xdotool mousemove 800 400 click --repeat 6 "$1"; }
# Where the side navigation and the page's buttons are in a 1300x740 screen.
nav_remote=(${NAV_REMOTE:-157 365})
request=(${REQUEST_BUTTON:-572 602})

click "${nav_remote[@]}"
sleep 2
shot remote-idle

# A repair that the customer's Windows refuses.
echo '{"host": "127.0.0.1", "delay_ms": 4000, "exit_code": 1, "stage": "service-install"}' \
    >"$tree/.winstubs/rustdesk-repair.json"
click "${request[@]}"
sleep 2
scroll 5
shot remote-progress
sleep 5
shot remote-failure
scroll 4

# Then one that works, and the server confirms the agent's ID.
echo '{"host": "127.0.0.1"}' >"$tree/.winstubs/rustdesk-repair.json"
click "${request[@]}"
sleep 14
scroll 5
shot remote-success
