#!/usr/bin/env bash
# The Windows build under Wine against the Linux build, on one machine: our maths functions'
# results, renders at many settings and block sizes, and saved states both ways, all to the bit
# (tests/build_comparison.sh); then a render again and all knobs at zero against the input, and the
# editor: opened in a window under Wine, its snapshot against the Linux one and its pixels against
# the palette.
# Usage: check_against_linux.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
# Wine runs in the WINEPREFIX given, or in a temporary one.
set -Eeuo pipefail
# Name the step that failed: Wine's own failures can be silent.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (exit status $?)" >&2' ERR
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=tests/build_comparison.sh
. "$repo_root/tests/build_comparison.sh" "$@"

own_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
    own_prefix="$scratch/wineprefix"
    export WINEPREFIX="$own_prefix"
fi
cleanup() {
    [ -n "$own_prefix" ] && WINEPREFIX="$own_prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
run_other() { "$repo_root/cmake/wine-run.sh" "$@" 2> >(grep -v '^X connection to' >&2 || true); }
other_path() { printf 'Z:%s' "$1"; }
windows_render() { # OUTPUT OPTIONS...: the stereo input rendered by tarngloam-render.exe
    local output=$1
    shift
    run_other "$other/tools/tarngloam-render.exe" "$(other_path "$scratch/stereo.wav")" "$(other_path "$output")" "$@" > /dev/null
}

echo "== our maths, and the maths libraries' (Linux glibc against Windows MinGW-w64 and msvcrt)"
compare_maths "$other/tests/windows/maths_probe.exe"

echo "== tarngloam-render.exe against tarngloam-render"
compare_renders "$other/tools/tarngloam-render.exe"
windows_render "$scratch/zero.wav" --bleed 0 --fuzz 0 --grain 0 --age 0 --no-tail
echo -n "all knobs at zero on Windows, against the input: "
compare audio "$scratch/stereo.wav" "$scratch/zero.wav"
windows_render "$scratch/knobs.wav" --bleed 77 --fuzz 66 --grain 55 --age 44 --tempo 97 --block 333
windows_render "$scratch/again.wav" --bleed 77 --fuzz 66 --grain 55 --age 44 --tempo 97 --block 333
echo -n "the same render twice on Windows: "
compare audio "$scratch/knobs.wav" "$scratch/again.wav"

echo "== saved state across platforms"
compare_saved_states "$other/tests/windows/vst3_state_exchange.exe" Windows

echo "== the editor under Wine"
"$linux/tools/tarngloam-snapshot" "$scratch/snapshot-linux" > /dev/null
# Closing the window can hang under Wine on a virtual X display: JUCE's VBlank thread is joined
# while it waits in IDXGIOutput::WaitForVBlank, which never returns there. The window has been
# opened and painted by then; the tool is given 30 s to finish.
status=0
timeout 30 "$repo_root/cmake/wine-run.sh" "$other/tools/tarngloam-snapshot.exe" --on-desktop \
    "$(other_path "$scratch/snapshot-windows")" > "$scratch/snapshot.log" 2>/dev/null || status=$?
tr -d '\r' < "$scratch/snapshot.log"
grep -q "^opened on the desktop: 480 x 482" "$scratch/snapshot.log" || { echo "FAIL: the editor did not open at 480 x 482"; exit 1; }
grep -q "editor-960x964.png" "$scratch/snapshot.log" || { echo "FAIL: the snapshots were not written"; exit 1; }
[ "$status" -eq 0 ] || echo "note: the tool did not exit after closing its window (status $status), as above"
compare snapshot "$scratch/snapshot-linux" "$scratch/snapshot-windows"
echo -n "the editor drawn under Wine, against the palette: "
python3 "$repo_root/tests/check_editor_pixels.py" "$scratch/snapshot-windows"
