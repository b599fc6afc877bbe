#!/usr/bin/env bash
# Builds both packages from a build folder and checks them as a user would meet them, without
# installing anything on this machine: the .deb unpacked into a temporary root (lintian-clean,
# dependencies computed, the VST3 loaded from there through the hosted-bundle tests, the LV2 seen by
# lv2ls), and the tarball's install script run for a temporary HOME and for a temporary /usr/local
# (in a mount namespace), then uninstalled: each prefix must be exactly as it was before. Both say
# where their complete corresponding source is.
# Usage: check_packages.sh BUILD_DIR HOSTED_BUNDLE_TESTS LV2_CHECK_SCRIPT SOURCE_DIR
set -euo pipefail
build_dir=$1
hosted_bundle_tests=$2
lv2_check=$3
source_dir=$4
# shellcheck source=/dev/null
. "$build_dir/identity.sh"
product=$TARNGLOAM_PRODUCT
package=$TARNGLOAM_PACKAGE
# The packages' binaries run here as the build's own programs do: through its emulator, if any.
run=$TARNGLOAM_EMULATOR
check_record="$(dirname "${BASH_SOURCE[0]}")/check_licence_record.py"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_packages: $*" >&2; exit 1; }
# prefix_state DIR: every path below DIR with its kind, mode and link target, then every file's
# checksum: two states are equal only if nothing was added, removed or changed.
prefix_state() {
    (cd "$1" && find . -printf '%y %m %l %p\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r sha256sum)
}
# same_state BEFORE DIR WHAT: fails, showing the differences, unless DIR is as BEFORE recorded it.
same_state() {
    prefix_state "$2" > "$1.after"
    diff "$1" "$1.after" >&2 || fail "uninstalling did not leave $3 as it was (differences above)"
}

(cd "$build_dir" && cpack -B "$work/dist" >/dev/null)
deb=$(ls "$work"/dist/${package}_*_"$TARNGLOAM_DEBIAN_ARCH".deb)
tarball=$(ls "$work"/dist/$product-*-linux-$TARNGLOAM_PROCESSOR.tar.gz)

# Every package says where its complete corresponding source is, and what that holds.
source_tarball="$product-$(dpkg-deb -f "$deb" Version)-source.tar.gz"
names_the_source() { # FILE
    grep -qF "$source_tarball, made and published" "$1" && grep -q "upstream-sources/SHA256SUMS" "$1" \
        && grep -q "patches/juce-product.patch" "$1" && grep -q "patches/juce-mingw.patch" "$1"
}

# The .deb
lintian_said=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $lintian_said"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6 (>=' <<<"$depends" || fail "dependencies were not computed: $depends"
root="$work/root"
dpkg-deb -x "$deb" "$root"
for path in usr/lib/vst3/$product.vst3/Contents/$TARNGLOAM_PROCESSOR-linux/$product.so usr/lib/lv2/$product.lv2/manifest.ttl \
            usr/bin/$package usr/bin/tarngloam-render usr/share/man/man1/tarngloam-render.1.gz \
            usr/share/applications/$package.desktop usr/share/icons/hicolor/scalable/apps/tarngloam.svg \
            "usr/share/vst3/presets/$TARNGLOAM_PRESET_FOLDER/Default.vstpreset" usr/share/doc/$package/copyright; do
    [ -f "$root/$path" ] || fail "the .deb has no /$path"
done
[ "$(ls "$root"/usr/share/vst3/presets/$TARNGLOAM_PRESET_FOLDER/*.vstpreset | wc -l)" -eq 10 ] || fail "expected 10 presets"
python3 "$check_record" "$root/usr/share/doc/$package/copyright" "$root/usr/share/doc/$package/licenses" "$source_dir" \
    "$build_dir" || fail "the .deb's licence record is incomplete"
names_the_source "$root/usr/share/doc/$package/SOURCE" || fail "the .deb's SOURCE does not name $source_tarball"
grep -qF "corresponding source of the binaries is $source_tarball" "$root/usr/share/doc/$package/copyright" \
    || fail "the .deb's copyright does not name $source_tarball"
# Shared objects are installed 0644, as Debian installs shared libraries.
modes=$(dpkg-deb -c "$deb" | awk '$NF ~ /\.so$/ { print $1 }' | sort -u)
[ "$modes" = "-rw-r--r--" ] || fail "the shared objects' modes are $modes, not -rw-r--r--"
desktop-file-validate "$root/usr/share/applications/$package.desktop" || fail "the desktop entry is not valid"
TARNGLOAM_VST3_BUNDLE="$root/usr/lib/vst3/$product.vst3" $run "$hosted_bundle_tests" --gtest_brief=1 \
    || fail "the VST3 from the .deb failed the hosted-bundle tests"
"$lv2_check" "$root/usr/lib/lv2" "$TARNGLOAM_LV2_URI" "$product" >/dev/null || fail "the LV2 from the .deb is not seen by lv2ls/lv2info"
$run "$root/usr/bin/tarngloam-render" --version | grep -q '^tarngloam-render ' || fail "tarngloam-render from the .deb does not run"

# The tarball, installed for one user and removed again
tar -xzf "$tarball" -C "$work"
folder="$work/$(basename "$tarball" .tar.gz)"
python3 "$check_record" "$folder/copyright" "$folder/LICENSES" "$source_dir" "$build_dir" \
    || fail "the tarball's licence record is incomplete"
names_the_source "$folder/SOURCE" || fail "the tarball's SOURCE does not name $source_tarball"
# A home in use: another application's menu entry and an empty ~/.local/bin, which must stay.
home="$work/home"
mkdir -p "$home/.local/bin" "$home/.local/share/applications"
echo 'export EDITOR=vi' > "$home/.profile"
printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other\n' > "$home/.local/share/applications/other.desktop"
prefix_state "$home" > "$work/home.before"
HOME="$home" "$folder/install.sh" >/dev/null
for path in .vst3/$product.vst3/Contents/$TARNGLOAM_PROCESSOR-linux/$product.so .lv2/$product.lv2/lib$product.so \
            .local/bin/$package .local/bin/tarngloam-render ".vst3/presets/$TARNGLOAM_PRESET_FOLDER/Fuzz Box.vstpreset" \
            .local/share/man/man1/tarngloam-render.1.gz; do
    [ -f "$home/$path" ] || fail "the tarball's install script did not install ~/$path"
done
HOME="$home" $run "$home/.local/bin/tarngloam-render" --list-presets | grep -q '^Haunted Hall' || fail "the installed renderer does not run"
# The menu entry starts the app by its full path, whatever the desktop session's PATH.
exec_line=$(grep '^Exec=' "$home/.local/share/applications/$package.desktop")
[ "$exec_line" = "Exec=\"$home/.local/bin/$package\"" ] || fail "the menu entry says $exec_line"
[ -x "$home/.local/bin/$package" ] || fail "the menu entry's program is not there"
desktop-file-validate "$home/.local/share/applications/$package.desktop" || fail "the installed menu entry is not valid"
LV2_PATH="$home/.lv2" lv2ls | grep -qx "$TARNGLOAM_LV2_URI" || fail "lv2ls does not find the user-installed LV2"
HOME="$home" "$folder/install.sh" --uninstall >/dev/null
same_state "$work/home.before" "$home" "the home folder"

# The tarball installed for everyone, into a scratch /usr/local laid out as Debian's base-files
# leaves it (man a link to share/man), mounted over /usr/local in a namespace where this user is root.
system="$work/usr-local"
mkdir -p "$system"/bin "$system"/etc "$system"/games "$system"/include "$system"/lib "$system"/sbin "$system"/share/man "$system"/src
ln -s share/man "$system/man"
as_system() {
    unshare --map-root-user --mount sh -c 'mount --bind "$1" /usr/local && shift && "$@"' sh "$system" "$@" \
        || fail "'$*' failed with a scratch /usr/local (or unshare found no unprivileged user namespaces)"
}
prefix_state "$system" > "$work/system.before"
as_system "$folder/install.sh" --system >/dev/null
for path in lib/vst3/$product.vst3/Contents/$TARNGLOAM_PROCESSOR-linux/$product.so lib/lv2/$product.lv2/lib$product.so bin/$package \
            share/man/man1/tarngloam.1.gz share/applications/$package.desktop; do
    [ -f "$system/$path" ] || fail "the tarball's install script did not install /usr/local/$path"
done
as_system "$folder/install.sh" --system --uninstall >/dev/null
same_state "$work/system.before" "$system" "/usr/local"
echo "packages ok: $(basename "$deb"), $(basename "$tarball")"
