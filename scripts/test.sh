#!/usr/bin/env bash
# Runs every test, stage by stage:
#   release  the release build's suite, with the packages, and a Valgrind run of the state tests
#   asan     the whole suite again under AddressSanitizer + UBSan
#   windows  the Windows build under Wine: its VST3 host tests, the DLL, the comparison with the
#            Linux build (which it builds too, if needed), the packages and the installer
#   fuzzing  the libFuzzer targets replaying their corpora and every crash input found so far
#   tsan     the concurrency test under ThreadSanitizer
#   arm64    the 64-bit ARM Linux build under qemu-user: its suite with both hosts and the packages,
#            and its renders, maths and saved states against the x86-64 build's (built too, if needed)
# Usage: scripts/test.sh [STAGE...]   (every stage, in this order, when none is named)
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all_stages=(release asan windows fuzzing tsan arm64)

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
    [[ " ${all_stages[*]} " == *" $stage "* ]] || { echo "usage: $0 [${all_stages[*]}]..." >&2; exit 2; }
done

# Set up what the chosen stages build: a cross toolchain only when its stage runs.
setup_targets=()
for cross in windows arm64; do
    if [[ " ${stages[*]} " == *" $cross "* ]]; then setup_targets+=("$cross"); fi
done
"$repo_root/scripts/setup.sh" "${setup_targets[@]}"

cd "$repo_root"
# Each stage builds and tests through its CMake preset (CMakePresets.json), which sets the
# sanitizers' options too. The editor tests draw with JUCE's graphics; a virtual display keeps them
# the same on every machine, with or without a desktop.
build_and_test() { # PRESET
    "$repo_root/scripts/build.sh" "$1"
    xvfb-run -a ctest --preset "$1"
}

test_release() {
    echo "[test] building and testing the release build (the state tests under Valgrind too)"
    build_and_test release
}

test_asan() {
    echo "[test] building and testing the asan build"
    build_and_test asan
}

test_windows() {
    echo "[test] the Windows build under Wine, and against the Linux build"
    # The comparison renders with the Linux build too: built here when this stage runs alone.
    "$repo_root/scripts/build.sh" release
    "$repo_root/scripts/build.sh" windows
    # shellcheck source=/dev/null
    . "$repo_root/build/identity.sh"
    local wine_prefix
    wine_prefix=$(mktemp -d)
    trap 'WINEPREFIX="'"$wine_prefix"'" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "'"$wine_prefix"'"' EXIT
    WINEPREFIX="$wine_prefix" ctest --preset windows
    WINEPREFIX="$wine_prefix" "$repo_root/tests/windows/check_against_linux.sh" "$repo_root/build" "$repo_root/build-windows"
    echo "[test] the Windows packages, and the installer's round trip under Wine"
    "$repo_root/packaging/windows/make-packages.sh" "$repo_root/build-windows" "$wine_prefix/dist"
    "$repo_root/tests/windows/check_windows_packages.sh" "$wine_prefix/dist/$TARNGLOAM_PRODUCT"-*-windows-x64.zip \
        "$wine_prefix/dist/$TARNGLOAM_PRODUCT"-*-windows-x64-setup.exe "$repo_root/build-windows" \
        "$repo_root/build/TarnGloam_artefacts/Release/VST3/$TARNGLOAM_PRODUCT.vst3"
}

test_fuzzing() {
    echo "[test] the fuzzing targets over their corpora and past crash inputs"
    build_and_test fuzzing
}

test_tsan() {
    echo "[test] the concurrency test under ThreadSanitizer"
    build_and_test tsan
}

test_arm64() {
    echo "[test] the arm64 build under qemu-user, and against the x86-64 build"
    "$repo_root/scripts/build.sh" release
    build_and_test arm64
    "$repo_root/tests/arm64/check_against_x86_64.sh" "$repo_root/build" "$repo_root/build-arm64"
}

for stage in "${stages[@]}"; do
    "test_$stage"
done
