#!/usr/bin/env bash
# Sets up, builds and runs every test: the client with sanitizers (widgets
# offscreen), then the Windows host cross-built with MinGW-w64 under Wine,
# then the whole Windows product and its setup under Wine, then both release
# builds with their signed setup, then each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Every build of the run goes through ccache: a run after a small change
# compiles only what changed. Paths are taken relative to the checkout, so
# another clone of the same sources finds the same entries.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake --preset test
cmake --build --preset test -j "$(nproc)"
# intercept_tls_get_addr=0 (test preset): GCC 12's sanitizer runtime may take a
# dynamic TLS block for a pre-2.25 glibc header and crash LeakSanitizer's
# tracer at exit, failing a test that passed.
ctest --preset test

cmake --preset win32-host
cmake --build --preset win32-host -j "$(nproc)"
ctest --preset win32-host

# The whole Windows product, cross-built against the Windows SDK, installed,
# signed, zipped and made into its setup, then run end to end under Wine
# against the development server of the test build above, from its folder
# and through the setup.
windows_sdk="$(scripts/windows-sdk.sh)"
if [ -n "$windows_sdk" ]; then
    export ORVEK_WINDOWS_SDK_ROOT="$windows_sdk"
    cmake --preset windows
    cmake --build --preset windows -j "$(nproc)"
    cmake --build --preset windows --target orvek_zip orvek_setup
    ctest --preset windows
else
    echo "No Windows SDK (ORVEK_WINDOWS_SDK, or ../shared/windows-sdk/orvek-mingw-sdk.tar.xz):"
    echo "the Windows product is neither built nor tested here."
    # A CI run that never built the product must not pass.
    if [ -n "${CI:-}" ]; then
        echo "CI is set: the Windows product must be built; make the SDK with scripts/windows-sdk/build-sdk.sh." >&2
        exit 1
    fi
fi

# Both release configurations with settings made for this run, the release
# setup's signatures and a manifest signed for it.
scripts/release-builds.sh "$windows_sdk"

# Every fuzz target for 10 s on a copy of its seeds, so the repository is not
# written; a crash or a broken invariant fails the run. Crashing inputs are
# kept in build-fuzz/crashes.
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
fuzz_work="$(mktemp -d)"
mkdir -p build-fuzz/crashes
fuzz_passed=0
fuzz_failed=0
for seeds in fuzz/corpus/*/; do
    target="$(basename "$seeds")"
    cp -r "$seeds" "$fuzz_work/$target"
    if build-fuzz/bin/"${target}_fuzzer" -max_total_time=10 -timeout=10 \
        -artifact_prefix=build-fuzz/crashes/ "$fuzz_work/$target" >"$fuzz_work/$target.log" 2>&1; then
        echo "fuzz $target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$fuzz_work/$target.log")"
        fuzz_passed=$((fuzz_passed + 1))
    else
        tail -n 60 "$fuzz_work/$target.log"
        fuzz_failed=$((fuzz_failed + 1))
    fi
done
rm -rf "$fuzz_work"
# Not in the "N passed, N failed" form: the tests' own count is the one that
# stands for the run.
echo "fuzz targets without a finding: $fuzz_passed of $((fuzz_passed + fuzz_failed))"
[ "$fuzz_failed" -eq 0 ]
