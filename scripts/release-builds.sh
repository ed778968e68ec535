#!/usr/bin/env bash
# Builds both release configurations as the company would, with settings made
# for this run in a temporary folder outside the tree: a fresh release key
# pair (orvek-release of the test build), https origins (the presets), the
# RustDesk host, the update helper's digest, the setup scripts and a
# code-signing certificate in a PKCS#12 file whose password only the
# environment holds. Then the Windows setup's signatures are checked and a
# release manifest for it is signed and verified, as README "Releasing" does.
#
#   scripts/release-builds.sh [WINDOWS_SDK]
#
# Without a Windows SDK only the Linux release is built.
set -euo pipefail
cd "$(dirname "$0")/.."

release_tool=build-test/bin/orvek-release
[ -x "$release_tool" ] || cmake --build --preset test --target orvek-release

run_dir="$(mktemp -d /tmp/orvek-release-run.XXXXXX)"
trap 'rm -rf "$run_dir"' EXIT
"$release_tool" keygen --out "$run_dir/key" >/dev/null

# The company's setup scripts; here the stand-ins that the development
# Windows build lays out, whose helper digest the release must carry.
scripts="$run_dir/setup-scripts"
if [ ! -d build-windows/setup-scripts ] && [ -n "${1:-}" ]; then
    ORVEK_WINDOWS_SDK_ROOT="$1" cmake --preset windows >/dev/null
fi
if [ -d build-windows/setup-scripts ]; then
    cp -r build-windows/setup-scripts "$scripts"
else
    install -D -m 644 tools/winstubs/OrvekUpdateControl.ps1 "$scripts/updater/OrvekUpdateControl.ps1"
fi
helper_sha256="$(sha256sum "$scripts/updater/OrvekUpdateControl.ps1" | cut -d' ' -f1)"

settings=(
    "-DORVEK_RELEASE_PUBLIC_KEY_XML=$(cat "$run_dir/key/orvek-release-public.xml")"
    "-DORVEK_UPDATE_HELPER_SHA256=$helper_sha256"
)

start=$SECONDS
# What ships and what the company runs; the development server and the
# stand-ins are the development builds' tools.
cmake --preset release "${settings[@]}"
cmake --build --preset release -j "$(nproc)" --target ORVEK_Service app orvek-release
echo "release (Linux) built in $((SECONDS - start)) s"

windows_sdk="${1:-}"
if [ -z "$windows_sdk" ]; then
    echo "No Windows SDK: the Windows release is not built."
    exit 0
fi
export ORVEK_WINDOWS_SDK_ROOT="$windows_sdk"

# A code-signing certificate of this run, as a PKCS#12 file with a password.
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -sha256 -subj "/CN=ORVEK release check" \
    -keyout "$run_dir/sign.key" -out "$run_dir/sign.pem" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
ORVEK_SIGN_PASSWORD="$(openssl rand -hex 16)"
export ORVEK_SIGN_PASSWORD
openssl pkcs12 -export -inkey "$run_dir/sign.key" -in "$run_dir/sign.pem" \
    -out "$run_dir/sign.p12" -passout env:ORVEK_SIGN_PASSWORD
rm "$run_dir/sign.key"

start=$SECONDS
cmake --preset windows-release "${settings[@]}" "-DORVEK_SETUP_SCRIPTS_DIR=$scripts" \
    "-DORVEK_SIGN_PKCS12=$run_dir/sign.p12"
cmake --build --preset windows-release -j "$(nproc)" --target orvek_setup orvek_zip
echo "windows-release built with its setup in $((SECONDS - start)) s"

setup=build-windows-release/ORVEK_Service_Setup.exe
ls build-windows-release/ORVEK_Service-*.zip
cmake/authenticode verify "$run_dir/sign.pem" "$setup" "build-windows-release/ORVEK Service"

"$release_tool" sign --key "$run_dir/key/orvek-release-private.pem" --installer "$setup" \
    --version 1.0.30 --build 31 --website https://orvek.kz --automatic-update --required \
    >"$run_dir/manifest.json"
"$release_tool" verify --public-key "$run_dir/key/orvek-release-public.xml" \
    --website https://orvek.kz "$run_dir/manifest.json"
