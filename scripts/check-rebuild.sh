#!/usr/bin/env bash
# Shows that the source tarball alone rebuilds TARNGLOAM bit for bit: makes it from the commit,
# unpacks it into a scratch folder, runs the README's setup and release build there (setup takes
# every upstream source from upstream-sources/ and fetches nothing else), then renders the same
# inputs with this tree's renderer and the rebuilt one and compares the outputs byte for byte.
# Not part of scripts/test.sh: it builds the release flavour a second time.
# Usage: scripts/check-rebuild.sh [SCRATCH_DIR]   (run after scripts/build.sh release, on a clean tree)
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fail() { echo "[rebuild] FAIL: $*" >&2; exit 1; }
say() { echo "[rebuild] $*"; }

here_render="$repo_root/build/tools/tarngloam-render"
[ -x "$here_render" ] || fail "no $here_render: run scripts/build.sh release first"
[ -z "$(git -C "$repo_root" status --porcelain --untracked-files=no)" ] \
    || fail "the tree has changes that are not committed: the tarball is made from the commit"
scratch=${1:-$(mktemp -d)}
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)

"$repo_root/packaging/make-source-tarball.sh" "$scratch" > /dev/null
tarball=$(ls "$scratch"/TARNGLOAM-*-source.tar.gz)
tar -xzf "$tarball" -C "$scratch"
tree="$scratch/$(basename "$tarball" .tar.gz)"
say "unpacked $(basename "$tarball") ($(du -m "$tarball" | cut -f1) MB) into $tree"

started=$(date +%s)
"$tree/scripts/setup.sh" windows | tee "$scratch/setup.log"
! grep -q 'fetching' "$scratch/setup.log" || fail "setup fetched a source package instead of taking the shipped one"
setup_done=$(date +%s)
"$tree/scripts/build.sh" release > "$scratch/build.log"
built=$(date +%s)
say "setup took $((setup_done - started)) s and the release build $((built - setup_done)) s"

# The same input through both renderers: the demo's chords at the defaults, with a preset, with
# knobs and a tempo, and in blocks of 37 with the latency and no tail.
"$repo_root/build/tools/tarngloam-demo" "$scratch/demo" > /dev/null
input="$scratch/demo/demo-input.wav"
rebuilt_render="$tree/build/tools/tarngloam-render"
compared=0
while IFS= read -r options; do
    eval "arguments=($options)"
    "$here_render" "$input" "$scratch/here.wav" "${arguments[@]}" > /dev/null
    "$rebuilt_render" "$input" "$scratch/rebuilt.wav" "${arguments[@]}" > /dev/null
    cmp -s "$scratch/here.wav" "$scratch/rebuilt.wav" || fail "the outputs differ for '$options'"
    say "identical for '${options:-defaults}': $(sha256sum < "$scratch/here.wav" | cut -c1-16), $(stat -c %s "$scratch/here.wav") bytes"
    compared=$((compared + 1))
done <<'EOT'

--preset "Broken Radio" --age 60
--bleed 70 --fuzz 25 --grain 40 --age 60 --tempo 96
--block 37 --no-trim --no-tail
EOT
cmp -s "$here_render" "$rebuilt_render" && say "the two tarngloam-render binaries are identical too" \
    || say "the two tarngloam-render binaries differ (their outputs do not)"
echo "$compared passed, 0 failed"
