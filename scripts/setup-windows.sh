#!/usr/bin/env bash
# The Windows x64 cross-build's part of scripts/setup.sh, which sources it after the Debian packages
# are in: Debian 13's MinGW-w64 (headers, import libraries and runtime, all of one version), and
# zlib, libpng and libjpeg built for Windows from Debian 12's sources, the same releases the Linux
# build links. Everything lands in .deps/, and the source packages stay in .deps/windows-src/ for
# TARNGLOAM's source tarball.
# Expects from setup.sh: repo_root, deps_dir, shipped_sources, say, fail, with_trixie_apt,
# obtain_source_package, and scripts/debian-packages.sh's functions.

mingw_dir="$deps_dir/mingw-w64"
mingw_debs="$deps_dir/mingw-w64-debs"
mingw_source="$deps_dir/windows-src/mingw-w64"
windows_libs_dir="$deps_dir/windows-libs"
# Debian 12's MinGW-w64 10 lacks the Direct2D 1.2/1.3 headers JUCE 8 includes; 12 has them. Any
# Debian revision of 12.0.0 is taken whose upstream tarball is this one.
mingw_upstream_version="12.0.0"
mingw_orig_sha256="cc41898aac4b6e8dd5cffd7331b9d9515b912df4420a3a612b5ea2955bbeed2f"
mingw_packages=(mingw-w64-common mingw-w64-x86-64-dev)

# MinGW-w64's source package from trixie into .deps/windows-src/mingw-w64: from upstream-sources/
# when shipped, else through apt. This machine's mirror has been seen to serve the upstream tarball
# but not the .dsc and Debian tarball; the upstream tarball is what the check needs, so the
# archive's Sources stanza, which lists every file with its SHA-256, is kept as the record instead.
obtain_mingw_source() {
    source_record "$mingw_source" mingw-w64 >/dev/null && return
    rm -rf "$mingw_source"
    mkdir -p "$mingw_source"
    if [ -d "$shipped_sources/mingw-w64" ]; then
        find "$shipped_sources/mingw-w64" -maxdepth 1 -type f ! -name '*.deb' -exec cp {} "$mingw_source/" \;
        return
    fi
    say "fetching the mingw-w64 source package from Debian trixie"
    local stanza version
    stanza=$(with_trixie_apt apt-cache showsrc --only-source mingw-w64 \
        | awk -v upstream="$mingw_upstream_version-" 'BEGIN { RS = ""; ORS = "\n\n" } $0 ~ "\nVersion: " upstream { print; exit }')
    version=$(printf '%s\n' "$stanza" | awk '/^Version:/ { print $2; exit }')
    [ -n "$version" ] || fail "Debian trixie offers no mingw-w64 $mingw_upstream_version source package"
    if ! (cd "$mingw_source" && with_trixie_apt apt-get source --download-only "mingw-w64=$version" >/dev/null 2>&1); then
        say "the mirror did not serve every file of mingw-w64 $version: keeping its Sources stanza as the record"
        rm -f "$mingw_source"/*.dsc
        printf '%s' "$stanza" > "$mingw_source/mingw-w64_$version.sources"
    fi
}

# The binary packages of VERSION into .deps/mingw-w64-debs, kept for the source tarball.
obtain_mingw_binaries() { # VERSION
    local version=$1
    rm -rf "$mingw_debs"
    mkdir -p "$mingw_debs"
    if [ -d "$shipped_sources/mingw-w64" ]; then
        cp "$shipped_sources/mingw-w64/"*.deb "$mingw_debs/"
        return
    fi
    local requests=() package
    for package in "${mingw_packages[@]}"; do requests+=("$package=$version"); done
    (cd "$mingw_debs" && with_trixie_apt apt-get download "${requests[@]}" >/dev/null) \
        || fail "Debian trixie does not offer ${mingw_packages[*]} $version, built from the mingw-w64 source package setup took; delete $mingw_source and run setup again to take the current revision"
}

# Headers, import libraries and the runtime, all from Debian 13's MinGW-w64, into .deps/mingw-w64:
# the toolchain file puts the headers first on the include path and the libraries first on the
# link path, so the Windows build never mixes them with Debian 12's MinGW-w64 10.
fetch_mingw_w64() {
    obtain_mingw_source
    local record version
    record=$(accept_source_package "$mingw_source" mingw-w64 "$mingw_upstream_version" "$mingw_orig_sha256") \
        || fail "refusing to build against this MinGW-w64 (see above)"
    version=$(control_field "$record" Version)
    if [ "$(cat "$mingw_dir/.tarngloam-version" 2>/dev/null)" = "$version" ]; then
        say "MinGW-w64 $version present"
        return
    fi
    obtain_mingw_binaries "$version"
    rm -rf "$mingw_dir"
    mkdir -p "$mingw_dir"
    local deb
    for deb in "$mingw_debs"/*.deb; do
        accept_binary_package "$deb" "$record" || fail "refusing to build against this MinGW-w64 (see above)"
        dpkg-deb -x "$deb" "$mingw_dir"
    done
    [ -f "$mingw_dir/usr/share/mingw-w64/include/d2d1_3.h" ] || fail "the MinGW-w64 headers have no d2d1_3.h"
    [ -f "$mingw_dir/usr/x86_64-w64-mingw32/lib/crt2.o" ] || fail "the MinGW-w64 packages have no runtime (crt2.o)"
    printf '%s\n' "$version" > "$mingw_dir/.tarngloam-version"
    say "MinGW-w64 $version unpacked into $mingw_dir"
}

# Builds one of Debian 12's library source packages with the cross compiler into .deps/windows-libs,
# with Debian's copyright file for it in share/doc/PACKAGE/ (the Windows packages ship it, as the
# library is linked into the plug-in). Takes the source package's name, headers Debian's -dev
# package ships beyond the library's own install (space-separated, may be empty), and the library's
# own CMake options. Built again when the source package's version changes.
cross_build_library() {
    local source_package=$1 extra_headers=$2
    shift 2
    local sources="$deps_dir/windows-src/$source_package"
    obtain_source_package "$source_package" "$source_package/bookworm" "$sources"
    local dsc version
    dsc=$(source_record "$sources" "$source_package") || fail "no single $source_package .dsc in $sources"
    version=$(control_field "$dsc" Version)
    local record="$windows_libs_dir/share/doc/$source_package/copyright"
    local stamp="$windows_libs_dir/share/doc/$source_package/version"
    if [ -f "$record" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$version" ]; then
        say "$source_package $version for Windows present"
        return
    fi
    local work="$deps_dir/windows-build/$source_package"
    rm -rf "$work"
    mkdir -p "$work"
    dpkg-source --no-check --no-copy -x "$dsc" "$work/tree" >/dev/null || fail "dpkg-source -x $dsc failed"
    say "building $source_package $version for Windows"
    cmake -S "$work/tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$repo_root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$windows_libs_dir" "$@" >/dev/null \
        || fail "configuring $source_package for Windows failed"
    if [ "$source_package" = zlib ]; then
        # zlib's shared library needs a resource file that Debian's repacked tree leaves out; the
        # plug-in links the static library, as -lz.
        cmake --build "$work/build" --target zlibstatic >/dev/null || fail "building zlib for Windows failed"
        install -D -m 0644 "$work/build/libzlibstatic.a" "$windows_libs_dir/lib/libz.a"
        install -D -m 0644 -t "$windows_libs_dir/include" "$work/tree/zlib.h" "$work/build/zconf.h"
    else
        cmake --build "$work/build" --target install >/dev/null || fail "building $source_package for Windows failed"
    fi
    local header
    for header in $extra_headers; do
        install -m 0644 "$work/tree/$header" "$windows_libs_dir/include/" || fail "$source_package has no $header"
    done
    install -D -m 0644 "$work/tree/debian/copyright" "$record"
    printf '%s\n' "$version" > "$stamp"
    rm -rf "$work"
}

setup_windows() {
    fetch_mingw_w64
    cross_build_library zlib ""
    cross_build_library libpng1.6 "" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_TOOLS=OFF -DPNG_EXECUTABLES=OFF
    # JUCE reads libjpeg's internal header too, as libjpeg62-turbo-dev ships it.
    cross_build_library libjpeg-turbo jpegint.h \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    rm -rf "$deps_dir/windows-build"
}
