#!/usr/bin/env bash
# The arm64 cross build under qemu-user against the x86-64 build, on one machine (as
# tests/windows/check_against_linux.sh does for Windows):
#   - our maths functions agree to the bit, and which glibc maths results differ (maths_probe);
#   - tarngloam-render against tarngloam-render on the same input, at several knob settings and
#     block sizes, mono and stereo: the renders must be bit-identical;
#   - saved states: the x86-64 bundle's state restored in the arm64 bundle, and the reverse.
# Usage: check_against_x86_64.sh X86_64_BUILD_DIR ARM64_BUILD_DIR
set -Eeuo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (exit status $?)" >&2' ERR
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
x86=$(cd "$1" && pwd)
arm=$(cd "$2" && pwd)
compare="$here/../windows/compare_with_linux.py"
# shellcheck source=/dev/null
. "$arm/identity.sh"
qemu=$TARNGLOAM_EMULATOR

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== our maths, and glibc's (x86-64 against aarch64)"
mkdir -p "$scratch/maths-x86" "$scratch/maths-arm"
"$x86/tests/maths_probe" "$scratch/maths-x86"
"$qemu" "$arm/tests/maths_probe" "$scratch/maths-arm"
python3 "$compare" maths "$scratch/maths-x86" "$scratch/maths-arm"

echo "== tarngloam-render on aarch64 against tarngloam-render on x86-64"
sox -R -n -r 48000 -c 2 -b 32 -e floating-point -D "$scratch/stereo.wav" synth 3 sine 110 pinknoise gain -6
sox -R -n -r 44100 -c 1 -b 32 -e floating-point -D "$scratch/mono.wav" synth 2 square 55 brownnoise gain -3
# INPUT LABEL OPTIONS...: both renders, compared bit for bit.
render_both() {
    local input=$1 label=$2
    shift 2
    "$x86/tools/tarngloam-render" "$scratch/$input.wav" "$scratch/x86.wav" "$@" > /dev/null
    "$qemu" "$arm/tools/tarngloam-render" "$scratch/$input.wav" "$scratch/arm.wav" "$@" > /dev/null
    printf '%-48s ' "$input, $label:"
    python3 "$compare" audio "$scratch/x86.wav" "$scratch/arm.wav"
}
render_both stereo "defaults" --no-tail
render_both stereo "all knobs at zero" --bleed 0 --fuzz 0 --grain 0 --age 0 --no-tail
render_both stereo "all at 100, blocks of 1" --bleed 100 --fuzz 100 --grain 100 --age 100 --block 1 --no-tail
render_both stereo "77/66/55/44, 97 BPM, blocks of 333" --bleed 77 --fuzz 66 --grain 55 --age 44 --tempo 97 --block 333
render_both stereo "12.5/87.5/33/99, blocks of 4096" --bleed 12.5 --fuzz 87.5 --grain 33 --age 99 --block 4096 --no-tail
render_both stereo "fuzz only, blocks of 7, untrimmed" --bleed 0 --fuzz 100 --grain 0 --age 0 --block 7 --no-trim --no-tail
render_both mono "bleed only, to stereo, blocks of 64" --bleed 100 --fuzz 0 --grain 0 --age 0 --block 64 --stereo
render_both mono "grain and age, 174 BPM, blocks of 1000" --bleed 20 --fuzz 10 --grain 90 --age 80 --tempo 174 --block 1000
render_both mono "preset Worn Cassette, blocks of 256" --preset "Worn Cassette" --block 256

echo "== saved state across the two processors"
# shellcheck source=tests/state_both_ways.sh
. "$here/../state_both_ways.sh"
other_exchange() { "$qemu" "$arm/tests/vst3_state_exchange" "$@"; }
check_states_both_ways "$x86/tests/vst3_state_exchange" \
    "$x86/TarnGloam_artefacts/Release/VST3/$TARNGLOAM_PRODUCT.vst3" \
    "$arm/TarnGloam_artefacts/Release/VST3/$TARNGLOAM_PRODUCT.vst3" x86-64 aarch64 "$scratch"
