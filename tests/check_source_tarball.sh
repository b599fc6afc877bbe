#!/usr/bin/env bash
# The source tarball, unpacked into an empty folder as a recipient would: it holds the tree of the
# commit byte for byte and nothing else beside upstream-sources/; every upstream file is listed in
# SHA256SUMS with its right hash and every listed file is there; each Debian source package setup
# takes is there whole, JUCE and MinGW-w64 with the upstream tarballs setup pins; and the shipped
# JUCE, unpacked and patched as setup does, is the tree the build compiled.
# Usage: check_source_tarball.sh REPO_ROOT
set -euo pipefail
repo=$(cd "$1" && pwd)
# shellcheck source=scripts/debian-packages.sh
source "$repo/scripts/debian-packages.sh"
fail() { echo "check_source_tarball: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$repo/packaging/make-source-tarball.sh" "$work/dist" HEAD >/dev/null
tarball=$(ls "$work"/dist/TARNGLOAM-*-source.tar.gz)
mkdir "$work/unpacked"
tar -xzf "$tarball" -C "$work/unpacked"
[ "$(ls "$work/unpacked")" = "$(basename "$tarball" .tar.gz)" ] || fail "the tarball does not hold one folder named after it"
folder="$work/unpacked/$(basename "$tarball" .tar.gz)"

# The tree: git's object id of every file, against the commit's.
git -C "$repo" ls-tree -r --format='%(objectname) %(path)' HEAD > "$work/commit"
(cd "$folder" && find . -path ./upstream-sources -prune -o -type f -print | sed 's|^\./||' | LC_ALL=C sort) > "$work/paths"
paste -d' ' <(cd "$folder" && git hash-object --no-filters --stdin-paths < "$work/paths") "$work/paths" > "$work/unpacked-tree"
diff <(LC_ALL=C sort -k2 "$work/commit") "$work/unpacked-tree" > "$work/tree-diff" \
    || fail "the tree differs from commit $(git -C "$repo" rev-parse --short HEAD): $(head -5 "$work/tree-diff")"

# The upstream files and their manifest.
upstream="$folder/upstream-sources"
(cd "$upstream" && sha256sum --strict --quiet -c SHA256SUMS) || fail "an upstream file does not match SHA256SUMS"
diff <(awk '{ print $2 }' "$upstream/SHA256SUMS" | LC_ALL=C sort) \
     <(cd "$upstream" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort) >/dev/null \
    || fail "SHA256SUMS and the files in upstream-sources/ differ"
for package in juce zlib libpng1.6 libjpeg-turbo mingw-w64; do
    source_record "$upstream/$package" "$package" >/dev/null || fail "upstream-sources/ has no $package source package"
    ls "$upstream/$package/${package}_"*.orig.tar.* >/dev/null 2>&1 || fail "upstream-sources/ has no $package upstream tarball"
done
for package in juce zlib libpng1.6 libjpeg-turbo; do
    ls "$upstream/$package/${package}_"*.debian.tar.* >/dev/null 2>&1 || fail "upstream-sources/ has no Debian tarball of $package"
done
pin() { sed -n "s/^$1=\"\(.*\)\"/\1/p" "$repo/scripts/$2"; }
juce_record=$(accept_source_package "$upstream/juce" juce "$(pin juce_upstream_version setup.sh)" "$(pin juce_orig_sha256 setup.sh)") \
    || fail "the shipped JUCE is not the one setup accepts"
mingw_record=$(accept_source_package "$upstream/mingw-w64" mingw-w64 "$(pin mingw_upstream_version setup-windows.sh)" \
    "$(pin mingw_orig_sha256 setup-windows.sh)") || fail "the shipped MinGW-w64 is not the one setup accepts"
for binary in mingw-w64-common mingw-w64-x86-64-dev; do
    accept_binary_package "$(ls "$upstream/mingw-w64/${binary}_"*.deb)" "$mingw_record" || fail "the shipped $binary is not built from the shipped source"
done

# The shipped JUCE, unpacked and patched as setup does, is the tree the build compiled.
dpkg-source --no-check --no-copy -x "$juce_record" "$work/JUCE" >/dev/null
grep -v '^#' "$folder/patches/series" | while read -r juce_patch; do
    (cd "$work/JUCE" && patch -p1 --batch --quiet < "$folder/patches/$juce_patch")
done
diff -r -q -x .tarngloam-patch -x .pc "$work/JUCE" "$repo/.deps/JUCE" > "$work/juce-diff" \
    || fail "the shipped JUCE differs from .deps/JUCE: $(head -5 "$work/juce-diff")"
echo "source tarball ok: $(basename "$tarball"), $(wc -l < "$work/paths") files of the tree, $(wc -l < "$upstream/SHA256SUMS") upstream files"
