#!/usr/bin/env bash
# Vorla's licence record for TARNGLOAM, as built, is complete, and the check would notice if it
# were not: a Files pattern that matches nothing, a licence without its text in the licences folder
# or without its paragraph in the record, and a component compiled into the shipped binaries but
# left out of the record, each make it fail.
# Usage: check_licence_record.sh RECORD_DIR SOURCE_ROOT BUILD_DIR
set -euo pipefail
record=$1
root=$2
build=$3
check="$(dirname "${BASH_SOURCE[0]}")/check_licence_record.py"

python3 "$check" "$record/copyright" "$record/licenses" "$root" "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# expect_noticed WHAT: the record copied to $work/bad fails the check.
expect_noticed() {
    if python3 "$check" "$work/bad/copyright" "$work/bad/licenses" "$root" "$build" 2>/dev/null; then
        echo "check_licence_record.sh: $1 went unnoticed" >&2; exit 1
    fi
    rm -rf "$work/bad"
}
# without_paragraph REGEX: the record's copyright without the paragraphs that match.
without_paragraph() {
    awk -v drop="$1" 'BEGIN { RS = ""; ORS = "\n\n" } $0 !~ drop' "$record/copyright" > "$work/bad/copyright"
}

cp -r "$record" "$work/bad"
printf '\nFiles: embedded/juce\nCopyright: nobody\nLicense: AGPL-3\n' >> "$work/bad/copyright"
expect_noticed "a pattern that matches nothing"

cp -r "$record" "$work/bad"
rm "$work/bad/licenses/ISC"
expect_noticed "a licence without its text"

cp -r "$record" "$work/bad"
without_paragraph '^License: ISC'
expect_noticed "a licence without its paragraph in the record"

cp -r "$record" "$work/bad"
without_paragraph '^Files: [^\n]*/harfbuzz/'
expect_noticed "a compiled-in component (HarfBuzz) left out of the record"
echo "licence record ok"
