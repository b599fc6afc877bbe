#!/usr/bin/env bash
# Fails when the sound takes anything from the platform's maths library: every sine, tangent, tanh,
# exponential and power must be the plug-in's own correctly rounded one, so that the output bits are
# the same on every OS, CPU and C library. Looks at the compiled objects of the sound's code (calls
# into libm) and at its sources (calls a compiler could fold from its own maths at build time).
# sqrt, fabs and floor are exact in IEEE arithmetic and may stay.
# Usage: check_no_platform_maths.sh OBJECT_DIRECTORY SOURCE_ROOT
set -euo pipefail
objects=$1
sources=$2
functions='sin|cos|tan|sinh|cosh|tanh|asin|acos|atan|atan2|exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|lgamma|tgamma|sincos'

mapfile -t files < <(find "$objects/dsp" "$objects/plugin" -name '*.o' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "no objects under $objects/dsp and $objects/plugin" >&2; exit 1; }
calls=$(nm -u "${files[@]}" | grep -E "^ +U (__)?($functions)(f|l)?(_finite)?(@.*)?$" || true)

written=$(grep -nE "std::($functions)(f|l)? *\(|[^:._a-zA-Z]($functions)(f|l) *\(" -r "$sources/dsp" "$sources/plugin" \
          --include='*.cpp' --include='*.h' | grep -v '^[^:]*CorrectlyRounded' || true)

status=0
if [ -n "$calls" ]; then
    echo "the sound's objects call the platform's maths library:" >&2
    echo "$calls" | sort -u >&2
    status=1
fi
if [ -n "$written" ]; then
    echo "the sound's sources call the platform's maths functions:" >&2
    echo "$written" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "no platform maths in the sound: ${#files[@]} objects and the sources of dsp/ and plugin/ checked"
exit "$status"
