#!/usr/bin/env bash
# Installs what TARNGLOAM needs to build and test on Debian 12, and fetches JUCE 8.0.6.
# Usage: scripts/setup.sh [windows] [arm64]
#   (always)  the Linux build: compilers, JUCE's libraries, the test and packaging tools
#   windows   the Windows cross-build too: MinGW-w64, Wine, NSIS, and zlib, libpng and libjpeg
#             built for Windows (scripts/build.sh windows and the Windows tests and packages ask
#             for it; a Linux user never downloads it)
#   arm64     the 64-bit ARM Linux cross-build too: Debian's aarch64 cross compiler, the arm64
#             libraries beside the machine's own (multiarch), and qemu-user to run its programs
#
# JUCE 8 is not packaged for Debian 12, so we take the source package from Debian 13 (trixie)
# through a private apt configuration: the machine's own apt sources are never touched.
# Idempotent: when everything is already present it finishes in seconds.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps_dir="$repo_root/.deps"
juce_dir="$deps_dir/JUCE"
# JUCE 8.0.6 as Debian repacks it, with whatever Debian revision trixie offers now: the upstream
# tarball, known by its SHA-256, is what our patch and our sound depend on.
juce_upstream_version="8.0.6+ds"
juce_orig_sha256="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"
# A source tarball of TARNGLOAM ships the Debian source packages it was built from here; setup then
# takes them instead of fetching.
shipped_sources="$repo_root/upstream-sources"

say()  { printf '[setup] %s\n' "$*"; }
fail() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

# shellcheck source=scripts/debian-packages.sh
source "$repo_root/scripts/debian-packages.sh"

linux_packages=(
    cmake ninja-build g++ pkg-config ccache dpkg-dev patch
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libfontconfig1-dev libasound2-dev
    zlib1g-dev libpng-dev libjpeg-dev
    libgtest-dev libbenchmark-dev libmpfr-dev sollya
    xvfb xauth fonts-dejavu-core python3 python3-gmpy2 valgrind
    lilv-utils liblilv-dev lv2-dev
    lintian desktop-file-utils sox sndfile-programs util-linux mount
    clang libclang-rt-14-dev llvm
)
windows_packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64 fonts-wine ttf-bitstream-vera nsis zip unzip python3-pefile
)

# The libraries the plug-in, its tests and its hosts link, for arm64 (Multi-Arch: same, so they
# install beside the amd64 ones), and the tools that build and run for it from this machine.
arm64_packages=(
    g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static
    libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 libxinerama-dev:arm64 libxcursor-dev:arm64
    libxcomposite-dev:arm64 libfreetype-dev:arm64 libfontconfig1-dev:arm64 libasound2-dev:arm64
    zlib1g-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 libgtest-dev:arm64 libmpfr-dev:arm64
    liblilv-dev:arm64 lv2-dev:arm64 pkgconf:arm64
)

targets=("$@")
for target in "${targets[@]}"; do
    case "$target" in windows|arm64) ;; *) fail "unknown target $target (usage: $0 [windows] [arm64])" ;; esac
done
wants() { [[ " ${targets[*]} " == *" $1 "* ]]; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() { # PACKAGE...
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        say "Debian packages present"
        return
    fi
    say "installing: ${missing[*]}"
    as_root apt-get update -qq || fail "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        || fail "apt-get install failed for: ${missing[*]}"
}

# The URI of the machine's configured Debian archive (not the security archive), read from /etc/apt.
debian_mirror_uri() {
    local uri=""
    local files=(/etc/apt/sources.list.d/*.sources)
    for f in "${files[@]}"; do
        [ -f "$f" ] || continue
        uri=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/ && $i ~ /debian\/?$/) { print $i; exit } }' "$f")
        [ -n "$uri" ] && break
    done
    if [ -z "$uri" ]; then
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            [ -f "$f" ] || continue
            uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($i !~ /security/ && $i ~ /debian\/?$/) { print $i; exit } break } }' "$f")
            [ -n "$uri" ] && break
        done
    fi
    [ -n "$uri" ] || fail "could not find a Debian mirror URI in /etc/apt"
    printf '%s\n' "${uri%/}"
}

# The Debian version of the unpacked tree, from its changelog ("" when there is none).
unpacked_juce_version() {
    [ -f "$juce_dir/debian/changelog" ] || return 0
    dpkg-parsechangelog -l "$juce_dir/debian/changelog" -S Version 2>/dev/null || true
}

# The project's changes to JUCE, one patch per purpose, in the order patches/series lists them; the
# unpacked tree records which patches it carries.
mapfile -t juce_patches < <(grep -v '^#' "$repo_root/patches/series" | sed "s|^|$repo_root/patches/|")
patch_stamp="$juce_dir/.tarngloam-patch"
wanted_patch=$(cat "${juce_patches[@]}" | sha256sum | cut -d' ' -f1)

# Runs an apt command against Debian trixie (binaries and sources), and bookworm's sources, through
# a private configuration in .deps/apt: the machine's own apt sources and state are never touched.
with_trixie_apt() {
    local apt_dir="$deps_dir/apt"
    local apt_opts=(
        -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
        -o "Dir::Etc::sourceparts=/dev/null"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "APT::Sandbox::User=root"
    )
    local mirror sources
    mirror=$(debian_mirror_uri)
    sources=$(printf '%s [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s %s main\n' \
        deb "$mirror" trixie deb-src "$mirror" trixie deb-src "$mirror" bookworm)
    if [ ! -f "$apt_dir/lists/.updated" ] || [ "$(cat "$apt_dir/sources.list")" != "$sources" ]; then
        say "reading Debian's package lists ($mirror)"
        rm -rf "$apt_dir"
        mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
        printf '%s\n' "$sources" > "$apt_dir/sources.list"
        apt-get "${apt_opts[@]}" update -qq || fail "apt-get update for the private source list failed"
        touch "$apt_dir/lists/.updated"
    fi
    local command=$1
    shift
    "$command" "${apt_opts[@]}" "$@"
}

# The shipped sources are checked once against their manifest before anything is taken from them.
check_shipped_sources() {
    [ -d "$shipped_sources" ] || return 0
    (cd "$shipped_sources" && sha256sum --quiet --strict -c SHA256SUMS) \
        || fail "upstream-sources/ does not match its SHA256SUMS: unpack the source tarball again"
    say "taking Debian's packages from upstream-sources/ (checked against SHA256SUMS)"
}

# Fills DIR with the files of a Debian source package, unless it holds them from an earlier run
# (kept, so a changed patch is applied to a fresh unpack without the network): from
# upstream-sources/PACKAGE when this tree came with them, else from Debian through apt.
obtain_source_package() { # PACKAGE APT_REQUEST DIR
    local package=$1 request=$2 dir=$3
    ls "$dir/${package}_"*.dsc >/dev/null 2>&1 && return
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ -d "$shipped_sources/$package" ]; then
        cp "$shipped_sources/$package/"*.dsc "$shipped_sources/$package/"*.tar.* "$dir/"
        return
    fi
    say "fetching the $package source package ($request) from Debian"
    (cd "$dir" && with_trixie_apt apt-get source --download-only "$request" >/dev/null) \
        || fail "Debian does not offer the source package $request"
}

fetch_juce() {
    obtain_source_package juce juce/trixie "$deps_dir/juce-src"
    local dsc version
    dsc=$(accept_source_package "$deps_dir/juce-src" juce "$juce_upstream_version" "$juce_orig_sha256") \
        || fail "refusing to build against this JUCE (see above)"
    version=$(control_field "$dsc" Version)
    if [ "$(unpacked_juce_version)" = "$version" ] && [ -f "$juce_dir/CMakeLists.txt" ] \
       && [ "$(cat "$patch_stamp" 2>/dev/null)" = "$wanted_patch" ]; then
        say "JUCE $version (patched) present in $juce_dir"
        return
    fi

    rm -rf "$juce_dir"
    # Unpacking applies the revision's own Debian patches.
    dpkg-source --no-check --no-copy -x "$dsc" "$juce_dir" >/dev/null \
        || fail "dpkg-source -x $dsc failed: Debian's patches of juce $version do not apply to its upstream tarball"
    [ "$(unpacked_juce_version)" = "$version" ] || fail "the unpacked JUCE is not version $version"
    grep -q "VERSION ${juce_upstream_version%+*}" "$juce_dir/CMakeLists.txt" \
        || fail "the unpacked JUCE's CMakeLists.txt does not say VERSION ${juce_upstream_version%+*}"
    local juce_patch
    for juce_patch in "${juce_patches[@]}"; do
        apply_patch_or_refuse "$juce_dir" "$juce_patch" "Debian's juce $version" "$deps_dir/juce-src" \
            || fail "JUCE is not patched"
    done
    printf '%s\n' "$wanted_patch" > "$patch_stamp"
    say "JUCE $version unpacked into $juce_dir and patched"
}

packages=("${linux_packages[@]}")
if wants windows; then packages+=("${windows_packages[@]}"); fi
if wants arm64; then
    # Debian's multiarch: arm64 packages from the machine's own archive, beside the amd64 ones.
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        say "adding the arm64 architecture to dpkg"
        as_root dpkg --add-architecture arm64
        as_root apt-get update -qq || fail "apt-get update failed"
    fi
    packages+=("${arm64_packages[@]}")
fi
install_packages "${packages[@]}"
check_shipped_sources
fetch_juce
if wants windows; then
    # shellcheck source=scripts/setup-windows.sh
    source "$repo_root/scripts/setup-windows.sh"
    setup_windows
fi
rm -rf "$deps_dir/apt"
say "done"
