#!/usr/bin/env bash
# Configures and builds one flavour of TARNGLOAM through its CMake preset (CMakePresets.json):
#   release  everything, optimised, in build/
#   asan     our code and the tests with AddressSanitizer and UBSan, in build-asan/
#   fuzzing  the libFuzzer targets (clang; the test bed, JUCE included, instrumented), in build-fuzzing/
#   tsan     the concurrency test with ThreadSanitizer (the test bed, JUCE included), in build-tsan/
#   windows  Windows x64, cross-built with MinGW-w64: TARNGLOAM.vst3, tarngloam-render.exe and the
#            test hosts that run them under Wine, in build-windows/
#   arm64    64-bit ARM Linux, cross-built with Debian's aarch64 compiler: the VST3, the LV2, the
#            standalone app, tarngloam-render and the tests, which run under qemu-user, in build-arm64/
# Usage: scripts/build.sh [FLAVOUR]   (release when none is named)
#
# Every run configures (cheap when nothing changed), so a flavour's options always apply: a tree
# configured some other way by hand is set back before it is built.
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
flavour=${1:-release}
flavours=(release asan fuzzing tsan windows arm64)
[[ " ${flavours[*]} " == *" $flavour "* ]] || { echo "usage: $0 [${flavours[*]}]" >&2; exit 2; }

# The cross-built flavours need their toolchains, which only their commands set up.
case "$flavour" in windows|arm64) "$repo_root/scripts/setup.sh" "$flavour" ;; esac

cd "$repo_root"
cmake --preset "$flavour" >/dev/null
cmake --build --preset "$flavour"
