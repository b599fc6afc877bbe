#!/usr/bin/env bash
# Makes TARNGLOAM-VERSION-source.tar.gz, the complete corresponding source of the packages: the tree
# at COMMIT (git archive) and, in upstream-sources/, the Debian packages the build took, exactly as
# setup downloaded them into .deps/, listed with their SHA-256 in upstream-sources/SHA256SUMS. In the
# unpacked folder, scripts/setup.sh takes them from there instead of fetching them.
# Usage: make-source-tarball.sh OUTPUT_DIR [COMMIT]   (COMMIT: HEAD when not given)
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
output=$(cd "$1" && pwd)
commit=${2:-HEAD}
deps="$repo_root/.deps"
fail() { echo "make-source-tarball: $*" >&2; exit 1; }

# The product's name and version as the commit's identity file sets them.
identity() { # VARIABLE
    git -C "$repo_root" show "$commit:plugin/PluginIdentity.cmake" | sed -n "s/^set($1 \"\(.*\)\")\$/\1/p"
}
name="$(identity TARNGLOAM_PRODUCT)-$(identity TARNGLOAM_VERSION)-source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

git -C "$repo_root" archive --format=tar --prefix="$name/" "$commit" | tar -x -C "$work"
upstream="$work/$name/upstream-sources"

# Each source package's files, from where setup keeps them; mingw-w64 with the binary packages the
# Windows build unpacks.
ship() { # PACKAGE FOLDER...
    local package=$1
    shift
    mkdir -p "$upstream/$package"
    local folder
    for folder in "$@"; do
        [ -d "$folder" ] && [ -n "$(ls -A "$folder")" ] || fail "$folder is missing: run scripts/setup.sh first"
        cp "$folder"/* "$upstream/$package/"
    done
}
ship juce "$deps/juce-src"
ship zlib "$deps/windows-src/zlib"
ship libpng1.6 "$deps/windows-src/libpng1.6"
ship libjpeg-turbo "$deps/windows-src/libjpeg-turbo"
ship mingw-w64 "$deps/windows-src/mingw-w64" "$deps/mingw-w64-debs"
(cd "$upstream" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)

# The same tree and files give the same tarball: names sorted, the commit's time, no owners.
when=$(git -C "$repo_root" log -1 --format=%ct "$commit")
tar --sort=name --mtime="@$when" --owner=0 --group=0 --numeric-owner -C "$work" -cf - "$name" \
    | gzip -9n > "$output/$name.tar.gz"
echo "[package] $name.tar.gz in $output"
