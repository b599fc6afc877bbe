#!/usr/bin/env bash
# The arm64 cross build under qemu-user against the x86-64 build, on one machine: our maths
# functions' results, renders at many settings and block sizes, and saved states both ways, all to
# the bit (tests/build_comparison.sh).
# Usage: check_against_x86_64.sh X86_64_BUILD_DIR ARM64_BUILD_DIR
set -Eeuo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (exit status $?)" >&2' ERR
# shellcheck source=tests/build_comparison.sh
. "$(dirname "${BASH_SOURCE[0]}")/../build_comparison.sh" "$@"

emulator=$(. "$other/identity.sh" && printf '%s' "$TARNGLOAM_EMULATOR")
run_other() { "$emulator" "$@"; }
other_path() { printf '%s' "$1"; }

echo "== our maths, and glibc's (x86-64 against aarch64)"
compare_maths "$other/tests/maths_probe"
echo "== tarngloam-render on aarch64 against tarngloam-render on x86-64"
compare_renders "$other/tools/tarngloam-render"
echo "== saved state across the two processors"
compare_saved_states "$other/tests/vst3_state_exchange" aarch64
