#!/usr/bin/env bash
# One large attachment sent to the development server by the client's HTTP
# client and, in the same run, by a plain `curl -F`: throughput of each, the
# client's peak memory growth and its longest event-loop gap.
#
#   bench/upload/run.sh            # 1 GiB
#   SIZE_MIB=256 bench/upload/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

size_mib=${SIZE_MIB:-1024}
out=bench/out/upload
mkdir -p "$out"

scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target orvek-devserver upload_bench >/dev/null

file="$out/attachment.bin"
if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" -ne $((size_mib * 1048576)) ]; then
    head -c "$((size_mib * 1048576))" /dev/urandom >"$file"
fi

rm -rf "$out/devserver-data" "$out/ports.json"
build/bin/orvek-devserver --data "$out/devserver-data" --request-port 0 --website-port 0 --admin-port 0 \
    --port-file "$out/ports.json" --max-body $(((size_mib + 16) * 1048576)) \
    >"$out/devserver.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$out/ports.json" ] && break; sleep 0.1; done
port=$(sed 's/.*"request":\([0-9]*\).*/\1/' "$out/ports.json")
origin="http://127.0.0.1:$port"

token=$(head -c 32 /dev/urandom | base64 | tr -d '=+/' | cut -c1-43)
curl -sf -o /dev/null "$origin/api/app/register" -H "X-Client-Token: $token" \
    -H 'Content-Type: application/json' --data-binary @- <<JSON
{"target":"windows_client","phone":"+77010000000","name":"Bench Client","first_name":"Bench",
"last_name":"Client","company":"ORVEK","rustdesk_id":"","device_id":"bench-device",
"computer_name":"BENCH","windows_user":"bench","windows_session_id":1,"app_version":"1.0.28",
"app_build":29,"platform":"Windows","user_agent":"ORVEK Windows Client 1.0.28 (29)",
"client_token":"$token"}
JSON

echo "plain curl -F:"
curl -sf -o /dev/null -w '  %{size_upload} bytes in %{time_total} s, %{speed_upload} B/s\n' \
    "$origin/api/requests/service" -H "X-Client-Token: $token" \
    -F name='Bench Client' -F company=ORVEK -F phone=+77010000000 -F address=Almaty \
    -F service_place=Lab -F problem='Large attachment' -F source=Windows \
    -F "attachments=@$file;type=application/octet-stream"
echo "client:"
build/bin/upload_bench "$origin" "$token" "$file" | sed 's/^/  /'
