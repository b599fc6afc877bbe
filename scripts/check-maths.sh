#!/usr/bin/env bash
# The proof of the correctly rounded maths, outside CI: every argument of every family (sin, tan,
# tanh and exp of every float; pow of each of the plug-in's fixed bases with every exponent and of
# every base with the exponent 0.6), scalar and in lanes, against the correctly rounded result
# (tools/maths/ExhaustiveCheck.cpp says how); then each of the lanes' two paths (two doubles to a
# register, four with AVX2) against the scalar functions. Prints tables; exits 1 on any wrong result.
#
# Usage: scripts/check-maths.sh [--regenerate] [--threads N] [FAMILY...]
#   --regenerate  first write dsp/CorrectlyRoundedHardCases.h afresh (after changing an evaluation
#                 or its error bound) and rebuild
#   --threads N   worker threads (default 1: the machine is shared)
# Runs at nice 19, one family at a time. A whole run takes about an hour of CPU.
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo_root/build"
threads=1
regenerate=0
families=()
while [ $# -gt 0 ]; do
    case "$1" in
        --regenerate) regenerate=1 ;;
        --threads) threads=$2; shift ;;
        *) families+=("$1") ;;
    esac
    shift
done

build_tools() {
    "$repo_root/scripts/build.sh" release >/dev/null
}

[ -x "$build_dir/tools/maths/maths_exhaustive_check" ] || build_tools
if [ "$regenerate" = 1 ]; then
    echo "[maths] finding the hard cases"
    nice -n 19 "$build_dir/tools/maths/maths_hard_cases" --threads "$threads" "$repo_root/dsp/CorrectlyRoundedHardCases.h"
    build_tools
fi
echo "[maths] checking every argument ($threads thread(s))"
status=0
nice -n 19 "$build_dir/tools/maths/maths_exhaustive_check" --threads "$threads" "${families[@]}" || status=1

# The run above checks the lanes on the path this processor takes; each lane path is also checked
# against the scalar functions (proven above) on every argument.
for path in pairs wide; do
    echo "[maths] the lanes, $path, against the scalar functions"
    code=0
    nice -n 19 "$build_dir/tools/maths/maths_exhaustive_check" --threads "$threads" --lanes "$path" \
        --lanes-against-scalar "${families[@]}" || code=$?
    if [ "$code" = 2 ]; then
        echo "[maths] not checked: this processor cannot take that path"
    elif [ "$code" != 0 ]; then
        status=1
    fi
done
exit "$status"
