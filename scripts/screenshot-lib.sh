# What the screenshot scripts share: the build, a customer's stand-in
# Windows tree with a filled-in profile, an Xvfb server the size of the
# window, and xdotool's clicks and typing. Sourced from the checkout's root.

# Builds the client, the stand-in tools and the development server with
# PRESET (dev or test) and sets $bin to where they are.
build_for_screenshot() {  # PRESET
    case $1 in
        dev) bin=build/bin ;;
        test) bin=build-test/bin ;;
        *) echo "preset: dev or test" >&2; exit 2 ;;
    esac
    scripts/setup.sh
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$(nproc)" --target ORVEK_Service app winstub orvek-devserver \
        >/dev/null
}

# A work folder ($work, removed on exit) with a stand-in Windows tree
# ($tree_env: its variables; $appdata) whose customer filled in the profile.
customer_tree() {
    work=$(mktemp -d)
    mapfile -t tree_env < <(ORVEK_WINSTUB="$PWD/$bin/winstub" tools/winstubs/make-tree "$work/winroot")
    appdata=$(printf '%s\n' "${tree_env[@]}" | sed -n 's/^APPDATA=//p')
    mkdir -p "$appdata/ORVEK Service"
    cat >"$appdata/ORVEK Service/preferences.json" <<'JSON'
{"phone": "+77011234567", "first_name": "Алия", "last_name": "Ахметова", "company": "ТОО Ромашка"}
JSON
    client=
    server=
    xvfb=
    trap 'kill $client $server $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
}

# An X server for the window, which stands at (10, 10), 1280 x 720; exports
# DISPLAY.
start_xvfb() {
    DISPLAY=:$((90 + RANDOM % 100))
    export DISPLAY
    Xvfb "$DISPLAY" -screen 0 1300x740x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
}

# There is no window manager, so keys go where the pointer last clicked.
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.5}"; }
type_text() { xdotool type --delay "${type_delay:-80}" "$1"; sleep "${type_pause:-0.3}"; }

save_screen() {  # OUTPUT.png
    mkdir -p "$(dirname "$1")"
    import -window root "$1"
    echo "Saved $1"
}
