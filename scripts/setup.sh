#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the client
# needs. Safe to run again: apt-get skips what is installed.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config perl openssl clang-format
    qt6-base-dev qt6-base-dev-tools qt6-positioning-dev qcoro-qt6-dev
    nlohmann-json3-dev libcpp-httplib-dev libssl-dev libcurl4-openssl-dev
    fonts-material-design-icons-iconfont fonts-dejavu-core
    # tests
    libgtest-dev libgmock-dev xvfb xauth imagemagick jq
    # the pictures of pages that need a customer's clicks
    xdotool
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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
