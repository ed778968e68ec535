#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the client
# needs. Safe to run again: apt-get skips what is installed.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config perl openssl clang-format ccache
    qt6-base-dev qt6-base-dev-tools qt6-positioning-dev qcoro-qt6-dev
    nlohmann-json3-dev libcpp-httplib-dev libssl-dev libcurl4-openssl-dev
    fonts-material-design-icons-iconfont fonts-dejavu-core
    # tests, and the tools the scripts and the README's commands call
    libgtest-dev libgmock-dev xvfb xauth imagemagick jq curl python3 procps xz-utils
    # the pictures of pages that need a customer's clicks
    xdotool
    # the client driven by keys over the accessibility bus, in a D-Bus session of its own
    dbus-daemon at-spi2-core python3-pyatspi
    # the Windows host: cross build and its tests under Wine
    g++-mingw-w64-x86-64 wine wine64 googletest
    # the Windows setup and its Authenticode signatures
    nsis osslsigncode
    # the fuzz targets
    clang libclang-rt-14-dev
    # the benchmark
    libx11-dev libxdamage-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

# As root apt-get runs directly; otherwise through sudo, with the setting
# passed on the command line since sudo drops the caller's environment.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "Run this script as root, or install sudo, to install them." >&2
        exit 1
    fi
    as_root=(sudo "${as_root[@]}")
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
