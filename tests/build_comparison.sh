# Sourced, with the two build folders as its arguments (LINUX_BUILD_DIR OTHER_BUILD_DIR), by the
# scripts that hold another build against the x86-64 Linux build on this machine:
# tests/windows/check_against_linux.sh (under Wine) and tests/arm64/check_against_x86_64.sh (under
# qemu-user). It sets linux and other (the two folders), scratch (a folder removed on exit) and the
# identity's variables. Before calling the checks, the sourcing script defines
#   run_other PROGRAM ARGS...   runs one of the other build's programs as that build needs;
#   other_path PATH             a file's path as the other build's programs see it.

linux=$(cd "$1" && pwd)
other=$(cd "$2" && pwd)
comparison_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=/dev/null
. "$linux/identity.sh"
linux_bundle="$linux/TarnGloam_artefacts/Release/VST3/$TARNGLOAM_PRODUCT.vst3"
other_bundle="$other/TarnGloam_artefacts/Release/VST3/$TARNGLOAM_PRODUCT.vst3"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

compare() { python3 "$comparison_scripts/compare_with_linux.py" "$@"; }

# compare_maths OTHER_PROBE: our maths functions must give the same bits on both builds; the C
# libraries' differences are listed.
compare_maths() {
    mkdir -p "$scratch/maths-linux" "$scratch/maths-other"
    "$linux/tests/maths_probe" "$scratch/maths-linux"
    run_other "$1" "$(other_path "$scratch/maths-other")"
    compare maths "$scratch/maths-linux" "$scratch/maths-other"
}

# render_both OTHER_RENDERER INPUT LABEL OPTIONS...: one input rendered by both builds, bit for bit.
render_both() {
    local renderer=$1 input=$2 label=$3
    shift 3
    "$linux/tools/tarngloam-render" "$scratch/$input.wav" "$scratch/linux.wav" "$@" > /dev/null
    run_other "$renderer" "$(other_path "$scratch/$input.wav")" "$(other_path "$scratch/other.wav")" "$@" > /dev/null
    printf '%-48s ' "$input, $label:"
    compare audio "$scratch/linux.wav" "$scratch/other.wav"
}

# compare_renders OTHER_RENDERER: both renderers on the same inputs (stereo and mono), at knob
# settings, tempos and block sizes chosen to reach every stage, and a preset.
compare_renders() {
    local renderer=$1
    sox -R -n -r 48000 -c 2 -b 32 -e floating-point -D "$scratch/stereo.wav" synth 3 sine 110 pinknoise gain -6
    sox -R -n -r 44100 -c 1 -b 32 -e floating-point -D "$scratch/mono.wav" synth 2 square 55 brownnoise gain -3
    render_both "$renderer" stereo "defaults" --no-tail
    render_both "$renderer" stereo "all knobs at zero" --bleed 0 --fuzz 0 --grain 0 --age 0 --no-tail
    render_both "$renderer" stereo "all at 100, blocks of 1" --bleed 100 --fuzz 100 --grain 100 --age 100 --block 1 --no-tail
    render_both "$renderer" stereo "77/66/55/44, 97 BPM, blocks of 333" --bleed 77 --fuzz 66 --grain 55 --age 44 --tempo 97 --block 333
    render_both "$renderer" stereo "12.5/87.5/33/99, blocks of 4096" --bleed 12.5 --fuzz 87.5 --grain 33 --age 99 --block 4096 --no-tail
    render_both "$renderer" stereo "fuzz only, blocks of 7, untrimmed" --bleed 0 --fuzz 100 --grain 0 --age 0 --block 7 --no-trim --no-tail
    render_both "$renderer" mono "bleed only, to stereo, blocks of 64" --bleed 100 --fuzz 0 --grain 0 --age 0 --block 64 --stereo
    render_both "$renderer" mono "grain and age, 174 BPM, blocks of 1000" --bleed 20 --fuzz 10 --grain 90 --age 80 --tempo 174 --block 1000
    render_both "$renderer" mono "preset Worn Cassette, blocks of 256" --preset "Worn Cassette" --block 256
}

# other_exchange OTHER_EXCHANGE ACTION BUNDLE STATE [VALUES...]: the other build's state exchange,
# its output with Windows' line ends taken off.
other_exchange() {
    run_other "$1" "$2" "$(other_path "$3")" "$(other_path "$4")" "${@:5}" | tr -d '\r'
}

# compare_saved_states OTHER_EXCHANGE OTHER_NAME: each build saves the same values; each restores
# the other's state to the values the Linux build restores from its own.
compare_saved_states() {
    local exchange=$1 other_name=$2
    local values=(12.5 37.3 62.9 99.1)
    "$linux/tests/vst3_state_exchange" save "$linux_bundle" "$scratch/linux.state" "${values[@]}"
    other_exchange "$exchange" save "$other_bundle" "$scratch/other.state" "${values[@]}"
    if cmp -s "$scratch/linux.state" "$scratch/other.state"; then
        echo "both builds save the same $(stat -c %s "$scratch/linux.state") bytes"
    else
        echo "note: the two builds save different bytes"
    fi
    local expected linux_in_other other_in_linux
    expected=$("$linux/tests/vst3_state_exchange" load "$linux_bundle" "$scratch/linux.state")
    linux_in_other=$(other_exchange "$exchange" load "$other_bundle" "$scratch/linux.state")
    other_in_linux=$("$linux/tests/vst3_state_exchange" load "$linux_bundle" "$scratch/other.state")
    [ "$linux_in_other" = "$expected" ] \
        || { printf 'FAIL: the x86-64 Linux state restored on %s as\n%s\nnot\n%s\n' "$other_name" "$linux_in_other" "$expected"; exit 1; }
    [ "$other_in_linux" = "$expected" ] \
        || { printf 'FAIL: the %s state restored on x86-64 Linux as\n%s\nnot\n%s\n' "$other_name" "$other_in_linux" "$expected"; exit 1; }
    echo "restored the same four values both ways:" $expected
}
