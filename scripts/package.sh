#!/usr/bin/env bash
# Builds the installable packages into dist/: tarngloam_VERSION_amd64.deb (for Debian and Ubuntu,
# checked with lintian), TARNGLOAM-VERSION-linux-x86_64.tar.gz (any Linux, with an install script
# for one user or the whole system), the same two for 64-bit ARM Linux (tarngloam_VERSION_arm64.deb
# and TARNGLOAM-VERSION-linux-aarch64.tar.gz), and for 64-bit Windows TARNGLOAM-VERSION-windows-x64.zip and
# the installer TARNGLOAM-VERSION-windows-x64-setup.exe; and TARNGLOAM-VERSION-source.tar.gz, their
# complete corresponding source (the tree at the commit and the upstream sources the build used).
set -euo pipefail
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The source tarball is made from the commit, so the packages must be built from it too. An unpacked
# source tarball has no git: the tarball it came from is its source.
in_git=false
if [ -e "$repo_root/.git" ]; then
    in_git=true
    [ -z "$(git -C "$repo_root" status --porcelain --untracked-files=no)" ] \
        || { echo "[package] error: commit or stash your changes first: the packages' source is the commit" >&2; exit 1; }
fi

"$repo_root/scripts/setup.sh" windows arm64
"$repo_root/scripts/build.sh" release
# shellcheck source=/dev/null
. "$repo_root/build/identity.sh"

# The Linux packages of one build: its .deb, checked with lintian, and its tarball.
linux_packages() { # BUILD_DIR
    (cd "$1" && cpack -B "$repo_root/dist")
    rm -rf "$repo_root/dist/_CPack_Packages"
    # shellcheck source=/dev/null
    lintian --fail-on error,warning "$repo_root/dist/${TARNGLOAM_PACKAGE}_${TARNGLOAM_VERSION}_$(. "$1/identity.sh" && echo "$TARNGLOAM_DEBIAN_ARCH").deb"
}
mkdir -p "$repo_root/dist"
linux_packages "$repo_root/build"
"$repo_root/scripts/build.sh" arm64
linux_packages "$repo_root/build-arm64"

"$repo_root/scripts/build.sh" windows
"$repo_root/packaging/windows/make-packages.sh" "$repo_root/build-windows" "$repo_root/dist" > /dev/null
if $in_git; then
    "$repo_root/packaging/make-source-tarball.sh" "$repo_root/dist" > /dev/null
fi
echo "[package] $(cd "$repo_root/dist" && ls "$TARNGLOAM_PACKAGE"_*.deb "$TARNGLOAM_PRODUCT"-* | tr '\n' ' ')in $repo_root/dist"
