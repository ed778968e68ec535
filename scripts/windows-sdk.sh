#!/usr/bin/env bash
# Prints the folder of the Windows SDK (MinGW-w64 Qt, QCoro, libcurl) that the
# windows preset builds against, or nothing when there is none.
#
# ORVEK_WINDOWS_SDK names an SDK folder or its .tar.xz archive; otherwise the
# archive in ../shared/windows-sdk/ beside the clone is used. An archive is
# unpacked once into a cache folder outside the clone, named after its digest,
# and reused by later runs.
set -euo pipefail
cd "$(dirname "$0")/.."

source="${ORVEK_WINDOWS_SDK:-../shared/windows-sdk/orvek-mingw-sdk.tar.xz}"
toolchain=lib/cmake/orvek-mingw-toolchain.cmake

if [ -d "$source" ]; then
    [ -f "$source/$toolchain" ] || exit 0
    cd "$source" && pwd
    exit 0
fi
[ -f "$source" ] || exit 0

digest="$(sha256sum "$source" | cut -c1-16)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/orvek-windows-sdk/$digest"
if [ ! -f "$cache/ready" ]; then
    rm -rf "$cache"
    mkdir -p "$cache"
    tar -xJf "$source" -C "$cache"
    touch "$cache/ready"
fi
sdk="$(find "$cache" -mindepth 2 -maxdepth 4 -path "*/$toolchain" | head -n1)"
[ -n "$sdk" ] && echo "${sdk%/"$toolchain"}"
