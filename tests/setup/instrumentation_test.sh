#!/usr/bin/env bash
# cmake/Instrumentation.cmake takes one instrumentation at a time: any two together stop the
# configure with a message naming both (none silently wins), and each alone gives its flags.
set -euo pipefail
project="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/instrumentation"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "instrumentation_test: $*" >&2; exit 1; }

configure() { # OPTION... ; prints CMake's output, fails as CMake does
    rm -rf "$work/build"
    cmake -S "$project" -B "$work/build" "$@" 2>&1
}

for pair in "SANITIZE TSAN" "SANITIZE FUZZING" "FUZZING TSAN"; do
    set -- $pair
    if said=$(configure "-DTARNGLOAM_$1=ON" "-DTARNGLOAM_$2=ON"); then
        fail "TARNGLOAM_$1 and TARNGLOAM_$2 together were accepted"
    fi
    grep -q "TARNGLOAM_$1 and TARNGLOAM_$2 cannot be combined" <<<"$said" \
        || fail "TARNGLOAM_$1 with TARNGLOAM_$2 was refused without saying why: $said"
done

# One at a time: AddressSanitizer on our own code only, ThreadSanitizer on the whole test bed.
said=$(configure -DTARNGLOAM_SANITIZE=ON) || fail "TARNGLOAM_SANITIZE alone was refused: $said"
grep -q -- "-- own: -fsanitize=address,undefined" <<<"$said" && grep -q -- "-- testbed: *$" <<<"$said" \
    || fail "TARNGLOAM_SANITIZE gave: $said"
said=$(configure -DTARNGLOAM_TSAN=ON) || fail "TARNGLOAM_TSAN alone was refused: $said"
grep -q -- "-- testbed: -fsanitize=thread" <<<"$said" && grep -q -- "-- runtime: -fsanitize=thread" <<<"$said" \
    || fail "TARNGLOAM_TSAN gave: $said"
# libFuzzer is clang's: with no compiler at all (as here) fuzzing is refused.
if said=$(configure -DTARNGLOAM_FUZZING=ON); then fail "TARNGLOAM_FUZZING was accepted without clang"; fi
grep -q "needs clang" <<<"$said" || fail "fuzzing without clang was refused without saying why: $said"
echo "instrumentation: combinations refused, each alone as expected"
