# Shared by the Windows product's end-to-end scripts under Wine (sourced):
# the failure report with a screenshot, waiting for a condition, the Wine
# session with the development server, and the PowerShell stand-in.
#
# The caller sets $state (its state folder) and, once the client runs,
# $output (the client's output file) before calling these.

session="$(dirname "${BASH_SOURCE[0]}")/../host/win32/wine-session"
output=""
server=""
client=""

screenshot() {
    import -display ":$(head -n1 "$WINE_SESSION_STATE/display")" -window root "$state/$1" ||
        echo "no screenshot"
}

fail() {
    echo "FAILED: $*"
    screenshot failure.png
    echo "(the screen: $state/failure.png)"
    echo "--- client output"
    [ -z "$output" ] || cat "$output" 2>/dev/null || true
    exit 1
}

wait_for() {  # SECONDS DESCRIPTION COMMAND...
    local limit=$1 what=$2
    shift 2
    for _ in $(seq $((limit * 5))); do
        if "$@"; then
            return 0
        fi
        sleep 0.2
    done
    fail "$what"
}

# A fresh prefix under Xvfb, ended with the script.
start_wine_session() {
    export WINE_SESSION_STATE="$state/wine"
    "$session" start "$WINE_SESSION_STATE"
    trap stop_wine_session EXIT
    drive_c="$state/wine/prefix/drive_c"
}

stop_wine_session() {
    [ -z "$client" ] || kill "$client" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    "$session" stop "$WINE_SESSION_STATE" >/dev/null 2>&1 || true
}

# The port of one origin in the development server's port file, once the
# file is whole.
port_of() {  # NAME
    grep -o "\"$1\": *[0-9]*" "$state/ports.json" 2>/dev/null | grep -o '[0-9]*$'
}

has_port() {  # NAME
    port_of "$1" >/dev/null
}

# The development server on free ports. A development build of the client and
# the stand-ins take its origins from the ORVEK_DEV_* variables, which Wine
# hands on to the Windows programs started from here.
start_devserver() {  # DEVSERVER [OPTION...]
    local devserver=$1
    shift
    "$devserver" --data "$state/devserver" --request-port 0 --website-port 0 \
        --admin-port 0 --port-file "$state/ports.json" "$@" >"$state/devserver.log" 2>&1 &
    server=$!
    wait_for 10 "the development server did not start" has_port admin
    ORVEK_DEV_REQUEST_ORIGIN="http://127.0.0.1:$(port_of request)"
    ORVEK_DEV_WEBSITE_ORIGIN="http://127.0.0.1:$(port_of website)"
    ORVEK_DEV_NOMINATIM_BASE=$ORVEK_DEV_REQUEST_ORIGIN
    export ORVEK_DEV_REQUEST_ORIGIN ORVEK_DEV_WEBSITE_ORIGIN ORVEK_DEV_NOMINATIM_BASE
}

# PowerShell is the stand-in (winstub.exe under its name), with the Qt and
# MinGW runtime from an installation folder.
install_powershell_stand_in() {  # WINSTUB_EXE INSTALLATION_FOLDER
    local powershell_folder="$drive_c/windows/system32/WindowsPowerShell/v1.0"
    cp "$1" "$powershell_folder/powershell.exe"
    for dll in Qt6Core.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        cp "$2/$dll" "$powershell_folder/"
    done
    mkdir -p "$drive_c/.winstubs/behaviour"
}

# A customer who has filled in the profile: the start registers the client.
write_customer_profile() {
    local home preferences=""
    for home in "$drive_c"/users/*/; do
        [ "$(basename "$home")" = Public ] || preferences="$home/AppData/Roaming/ORVEK Service"
    done
    mkdir -p "$preferences"
    printf '%s' '{"phone":"+77011234567","first_name":"Айгерим","last_name":"Садыкова","company":"ТОО Алтын"}' \
        >"$preferences/preferences.json"
}
