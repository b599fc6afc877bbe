#!/usr/bin/env bash
# Runs every test, stage by stage:
#   release  the release build's suite, with the packages, and a Valgrind run of the state tests
#   asan     the whole suite again under AddressSanitizer + UBSan
#   windows  the Windows build under Wine: its VST3 host tests, the DLL, the comparison with the
#            Linux build (which it builds too, if needed), the packages and the installer
#   fuzzing  the libFuzzer targets replaying their corpora and every crash input found so far
#   tsan     the concurrency test under ThreadSanitizer
# Usage: scripts/test.sh [STAGE...]   (every stage, in this order, when none is named)
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
all_stages=(release asan windows fuzzing tsan)

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
    [[ " ${all_stages[*]} " == *" $stage "* ]] || { echo "usage: $0 [${all_stages[*]}]..." >&2; exit 2; }
done

"$repo_root/scripts/setup.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

test_release() {
    echo "[test] building and testing the release build"
    "$repo_root/scripts/build.sh" release
    # Editor tests draw with JUCE's graphics; a virtual display keeps them headless.
    xvfb-run -a ctest --test-dir "$repo_root/build" --output-on-failure
    # A saved state comes from outside: Valgrind's memcheck watches every byte the restore reads,
    # including inside JUCE's XML parser, which the sanitizer build does not instrument.
    echo "[test] the state tests under Valgrind"
    xvfb-run -a valgrind -q --error-exitcode=1 "$repo_root/build/tests/tarngloam_tests" --gtest_filter='State.*:Parameters.*'
}

test_asan() {
    echo "[test] building and testing the asan build"
    "$repo_root/scripts/build.sh" asan
    xvfb-run -a ctest --test-dir "$repo_root/build-asan" --output-on-failure
}

test_windows() {
    echo "[test] the Windows build under Wine, and against the Linux build"
    # The comparison renders with the Linux build too: built here when this stage runs alone.
    "$repo_root/scripts/build.sh" release
    "$repo_root/scripts/build.sh" windows
    local wine_prefix
    wine_prefix=$(mktemp -d)
    trap 'WINEPREFIX="'"$wine_prefix"'" /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "'"$wine_prefix"'"' EXIT
    WINEPREFIX="$wine_prefix" ctest --test-dir "$repo_root/build-windows" --output-on-failure
    WINEPREFIX="$wine_prefix" "$repo_root/tests/windows/check_against_linux.sh" "$repo_root/build" "$repo_root/build-windows"
    echo "[test] the Windows packages, and the installer's round trip under Wine"
    "$repo_root/packaging/windows/make-packages.sh" "$repo_root/build-windows" "$wine_prefix/dist"
    "$repo_root/tests/windows/check_windows_packages.sh" "$wine_prefix/dist/"TARNGLOAM-*-windows-x64.zip \
        "$wine_prefix/dist/"TARNGLOAM-*-windows-x64-setup.exe "$repo_root/build-windows" \
        "$repo_root/build/TarnGloam_artefacts/Release/VST3/TARNGLOAM.vst3"
}

test_fuzzing() {
    echo "[test] the fuzz targets over their corpora and past crash inputs"
    "$repo_root/scripts/build.sh" fuzz
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" ctest --test-dir "$repo_root/build-fuzz" --output-on-failure
}

test_tsan() {
    echo "[test] the concurrency test under ThreadSanitizer"
    "$repo_root/scripts/build.sh" tsan
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" xvfb-run -a ctest --test-dir "$repo_root/build-tsan" --output-on-failure
}

for stage in "${stages[@]}"; do
    "test_$stage"
done
