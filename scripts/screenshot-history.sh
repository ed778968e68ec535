#!/usr/bin/env bash
# The request history in the running client under Xvfb: the development
# server starts with three requests of the customer's phone, one of them in
# work and one done, and the client opens "История". Saves docs/history.png
# unless told otherwise.
#
#   scripts/screenshot-history.sh [OUTPUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-docs/history.png}

# shellcheck source=screenshot-lib.sh
source scripts/screenshot-lib.sh
build_for_screenshot dev
customer_tree
mkdir -p "$work/devserver-data"
request() {
    cat <<JSON
{"request_id": $1, "device_id": "seeded", "created_at": "$2", "name": "Алия Ахметова",
 "company": "ТОО Ромашка", "phone": "+77011234567", "address": "$3", "service_place": "$4",
 "problem": "$5", "source": "Windows", "status": "$6", "attachments": []}
JSON
}
cat >"$work/devserver-data/state.json" <<JSON
{"schema_version": 1, "next_request_id": 1545, "next_push_id": 1, "next_support_session_id": 1,
 "clients": [], "registrations": [], "service_requests": [
 $(request 1542 2026-12-01T09:12:00Z "г. Алматы, ул. Жибек Жолы, 50" "Бухгалтерия, 2 этаж" "Принтер HP не печатает, мигает индикатор ошибки." "Выполнена"),
 $(request 1543 2026-12-09T14:40:00Z "г. Алматы, пр. Абая, 10" "Приёмная" "Заправить два картриджа Canon 737." "В работе"),
 $(request 1544 2026-12-16T08:05:00Z "г. Алматы, ул. Жибек Жолы, 50" "Серверная" "После отключения света не поднимается сеть в офисе, не работает интернет на всех компьютерах, кроме ноутбука директора." "Отправлена")],
 "push_messages": [], "support_requests": [], "registered_rustdesk_ids": []}
JSON

start_xvfb
"$bin/orvek-devserver" --data "$work/devserver-data" >/dev/null 2>&1 &
server=$!

env "${tree_env[@]}" "$bin/ORVEK_Service" >/dev/null 2>&1 &
client=$!
sleep 5

# "История" in the side navigation; the window stands at (10, 10).
xdotool mousemove 110 473 click 1
sleep 3
save_screen "$output"
