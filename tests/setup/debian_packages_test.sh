#!/usr/bin/env bash
# Checks scripts/debian-packages.sh, the decision which Debian packages setup builds from, against a
# fake archive download in a temporary folder: a source package's .dsc, its upstream tarball and its
# Debian tarball, binary packages built from it, and our patch applied over a revision's tree.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/debian-packages.sh
source "$here/../../scripts/debian-packages.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then passes=$((passes + 1)); else echo "FAILED: $name" >&2; failures=$((failures + 1)); fi
}

# A source package as apt-get source --download-only leaves it: DIR PACKAGE VERSION ORIG_CONTENT.
fake_source_package() {
    local dir=$1 package=$2 version=$3 content=$4
    # File names carry no epoch.
    local plain=${version#*:}
    local upstream=${plain%-*}
    mkdir -p "$dir/tree"
    printf '%s\n' "$content" > "$dir/tree/upstream-file"
    # Fixed times and owners: the same content gives the same tarball, as Debian's does.
    tar --mtime=@0 --owner=0 --group=0 --numeric-owner -cJf "$dir/${package}_$upstream.orig.tar.xz" -C "$dir/tree" upstream-file
    printf 'debian files of %s\n' "$version" > "$dir/tree/changelog"
    tar -cJf "$dir/${package}_$plain.debian.tar.xz" -C "$dir/tree" changelog
    rm -rf "$dir/tree"
    {
        printf 'Format: 3.0 (quilt)\nSource: %s\nVersion: %s\nChecksums-Sha256:\n' "$package" "$version"
        local f
        for f in "${package}_$upstream.orig.tar.xz" "${package}_$plain.debian.tar.xz"; do
            printf ' %s %s %s\n' "$(sha256sum "$dir/$f" | cut -d' ' -f1)" "$(stat -c %s "$dir/$f")" "$f"
        done
        printf 'Files:\n'
    } > "$dir/${package}_$plain.dsc"
}

# A binary package: DIR PACKAGE VERSION SOURCE_FIELD (empty: none, as when it equals the package).
fake_binary_package() {
    local dir=$1 package=$2 version=$3 source_field=$4
    mkdir -p "$dir/deb/DEBIAN"
    {
        printf 'Package: %s\nVersion: %s\nArchitecture: all\nMaintainer: nobody <nobody@invalid>\n' "$package" "$version"
        [ -z "$source_field" ] || printf 'Source: %s\n' "$source_field"
        printf 'Description: fake\n'
    } > "$dir/deb/DEBIAN/control"
    dpkg-deb --build "$dir/deb" "$dir/${package}_${version}_all.deb" >/dev/null
    rm -rf "$dir/deb"
}

# The pin: the upstream tarball of revision -2, as a project would record it.
fake_source_package "$work/pinned" juce 8.0.6+ds-2 "JUCE 8.0.6"
known_sha256=$(sha256sum "$work/pinned/juce_8.0.6+ds.orig.tar.xz" | cut -d' ' -f1)

# Source packages: folder, version, upstream content, expected outcome, words the refusal must hold.
while IFS='|' read -r case version content outcome words; do
    dir="$work/$case"
    fake_source_package "$dir" juce "$version" "$content"
    [ "$case" != no-orig ] || rm "$dir"/juce_*.orig.tar.xz
    # Where the mirror serves no .dsc, setup keeps the archive's Sources stanza instead.
    if [ "$case" = sources-stanza ]; then
        sed 's/^Source:/Package:/' "$dir/juce_$version.dsc" > "$dir/juce_$version.sources"
        rm "$dir/juce_$version.dsc"
    fi
    status=0
    output=$(accept_source_package "$dir" juce 8.0.6+ds "$known_sha256" 2>"$dir/said") || status=$?
    if [ "$outcome" = accept ]; then
        check "$case is accepted" [ "$status" -eq 0 ]
        check "$case names its record" [ "$output" = "$(ls "$dir"/juce_"${version#*:}".*[cs])" ]
    else
        check "$case is refused" [ "$status" -ne 0 ]
        check "$case prints no .dsc" [ -z "$output" ]
        for word in found: expected: "to proceed:" "$known_sha256" $words; do
            check "$case's refusal says '$word'" grep -qF -- "$word" "$dir/said"
        done
    fi
done <<EOT
same-revision|8.0.6+ds-2|JUCE 8.0.6|accept|
new-revision|8.0.6+ds-3|JUCE 8.0.6|accept|
epoch-and-revision|1:8.0.6+ds-1~bpo12+1|JUCE 8.0.6|accept|
sources-stanza|8.0.6+ds-4|JUCE 8.0.6|accept|
changed-tarball|8.0.6+ds-3|JUCE 8.0.6 with a change|refuse|juce_8.0.6+ds.orig.tar.xz upstream-sources/juce
new-upstream|8.0.7+ds-1|JUCE 8.0.7|refuse|8.0.7+ds-1
no-orig|8.0.6+ds-3|JUCE 8.0.6|refuse|juce_8.0.6+ds.orig.tar.xz
EOT

# Two .dsc files leave the choice open: refused rather than guessed.
cp "$work/pinned/juce_8.0.6+ds-2.dsc" "$work/new-revision/"
check "two source packages are refused" eval '! accept_source_package "$work/new-revision" juce 8.0.6+ds "$known_sha256" 2>/dev/null'

# Binary packages against the source package they claim to come from.
dsc="$work/same-revision/juce_8.0.6+ds-2.dsc"
while IFS='|' read -r name version source_field outcome; do
    fake_binary_package "$work/debs" "$name" "$version" "$source_field"
    status=0
    accept_binary_package "$work/debs/${name}_${version}_all.deb" "$dsc" 2>"$work/debs/said" || status=$?
    if [ "$outcome" = accept ]; then
        check "$name $version from '$source_field' is accepted" [ "$status" -eq 0 ]
    else
        check "$name $version from '$source_field' is refused" [ "$status" -ne 0 ]
        check "$name's refusal names both versions" grep -q "8.0.6+ds-2" "$work/debs/said"
    fi
done <<EOT
juce-dev|8.0.6+ds-2|juce|accept
juce|8.0.6+ds-2||accept
juce-binnmu|8.0.6+ds-2+b1|juce (8.0.6+ds-2)|accept
juce-tools|8.0.6+ds-3|juce|refuse
juce-other|8.0.6+ds-2|juce-fork|refuse
EOT
fake_binary_package "$work/debs" juce-data 8.0.6+ds-4 juce
check "a binary package is checked against a Sources stanza too" \
    accept_binary_package "$work/debs/juce-data_8.0.6+ds-4_all.deb" "$work/sources-stanza/juce_8.0.6+ds-4.sources"

# Our patch over a revision's tree: it applies, or it is refused and the tree stays as it was (no
# half-applied patch). Its second file is the one a new Debian revision may have changed.
make_tree() { # DIR SECOND_LINE
    mkdir -p "$1/src"
    printf 'one\ntwo\nthree\n' > "$1/src/first.txt"
    printf 'alpha\n%s\ngamma\n' "$2" > "$1/src/second.txt"
}
make_tree "$work/patch/a" beta
make_tree "$work/patch/b" beta
sed -i 's/two/TWO/' "$work/patch/b/src/first.txt"
sed -i 's/beta/BETA/' "$work/patch/b/src/second.txt"
(cd "$work/patch" && diff -ru a b > ours.patch || true)
while IFS='|' read -r case second_line outcome; do
    tree="$work/patch/$case"
    make_tree "$tree" "$second_line"
    cp -r "$tree" "$tree.before"
    status=0
    apply_patch_or_refuse "$tree" "$work/patch/ours.patch" "juce 8.0.6+ds-9" "$work/juce-src" >/dev/null 2>"$tree.said" || status=$?
    if [ "$outcome" = accept ]; then
        check "the patch applies to $case" [ "$status" -eq 0 ]
        check "the patch changed $case" grep -q TWO "$tree/src/first.txt"
    else
        check "the patch is refused on $case" [ "$status" -ne 0 ]
        check "$case is left as it was" diff -r "$tree" "$tree.before"
        for word in "ours.patch does not apply to juce 8.0.6+ds-9" found: expected: "to proceed:" "$work/juce-src"; do
            check "the refusal on $case says '$word'" grep -qF -- "$word" "$tree.said"
        done
    fi
done <<EOT
same-lines|beta|accept
changed-lines|beta, changed by Debian|refuse
EOT

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
