# Decides whether the Debian packages that scripts/setup.sh fetched are ones the project may build
# from. Sourced by setup.sh and by tests/setup/debian_packages_test.sh.
#
# Debian's archive serves only the current revision of a package, so setup cannot ask for an exact
# one: a new revision would fail every fresh machine. What our patches and our sound depend on is
# the upstream code, so any Debian revision is taken whose upstream tarball is the one we know, by
# its SHA-256. Binary packages are taken when they were built from that same source package.

# A field of a .dsc (or any control file): FILE FIELD.
control_field() {
    awk -v field="$2" 'tolower($0) ~ "^" tolower(field) ":" { sub(/^[^:]*:[ \t]*/, ""); print; exit }' "$1"
}

# The upstream part of a Debian version: no epoch, no Debian revision.
upstream_of() {
    local version=${1#*:}
    printf '%s\n' "${version%-*}"
}

# Says why a package is refused, on stderr, as three parts: what was found, what is expected, and
# how to go on. Returns 1 so that callers can `refuse ... || return`.
refuse_package() { # WHAT FOUND EXPECTED PROCEED
    printf '%s\n  found:       %s\n  expected:    %s\n  to proceed:  %s\n' "$1" "$2" "$3" "$4" >&2
    return 1
}

# The record of the source package in DIR: its .dsc or, where Debian's mirror served no .dsc, the
# package's stanza from the archive's Sources index (PACKAGE_VERSION.sources), which lists the same
# files and checksums. Exactly one must be there.
source_record() { # DIR PACKAGE
    local dir=$1 package=$2
    local records=() record
    for record in "$dir/${package}_"*.dsc; do
        [ -f "$record" ] && records+=("$record")
    done
    if [ ${#records[@]} -eq 0 ]; then
        for record in "$dir/${package}_"*.sources; do
            [ -f "$record" ] && records+=("$record")
        done
    fi
    [ ${#records[@]} -eq 1 ] || return 1
    printf '%s\n' "${records[0]}"
}

# Checks the source package in DIR: one record of PACKAGE, of upstream version UPSTREAM, whose
# upstream tarball (PACKAGE_UPSTREAM.orig.tar.*) is there and has the SHA-256 ORIG_SHA256.
# Prints the record's path when it is accepted.
accept_source_package() { # DIR PACKAGE UPSTREAM ORIG_SHA256
    local dir=$1 package=$2 upstream=$3 orig_sha256=$4
    local proceed="either put the files of a $package source package with that upstream tarball into $dir"
    proceed+=" (TARNGLOAM's source tarball ships them under upstream-sources/$package/), or move the"
    proceed+=" project to the new upstream release: change its version and SHA-256 in scripts/, refresh"
    proceed+=" the patches and run scripts/test.sh"
    local dsc
    dsc=$(source_record "$dir" "$package") || refuse_package "expected one $package source package in $dir" \
        "$(cd "$dir" 2>/dev/null && ls -- *.dsc *.sources 2>/dev/null | tr '\n' ' ')" \
        "one ${package}_$upstream-REVISION.dsc" "$proceed" || return

    local version
    version=$(control_field "$dsc" Version)
    local expected="$package $upstream-(any Debian revision), upstream tarball ${package}_$upstream.orig.tar.* with SHA-256 $orig_sha256"
    [ "$(upstream_of "$version")" = "$upstream" ] || refuse_package \
        "Debian's $package is not the upstream release this project is built and tested with" \
        "$package $version ($(basename "$dsc"))" "$expected" "$proceed" || return

    local orig
    orig=$(awk -v prefix="${package}_$upstream.orig.tar." \
        '/^Checksums-Sha256:/ { inside = 1; next } /^[^ ]/ { inside = 0 } inside && index($3, prefix) == 1 { print $3; exit }' "$dsc")
    [ -n "$orig" ] && [ -f "$dir/$orig" ] || refuse_package \
        "the $package source package has no upstream tarball" \
        "$(basename "$dsc") lists '${orig:-none}' and $dir holds $(cd "$dir" && ls | tr '\n' ' ')" "$expected" "$proceed" || return
    local actual
    actual=$(sha256sum "$dir/$orig" | cut -d' ' -f1)
    [ "$actual" = "$orig_sha256" ] || refuse_package \
        "the upstream tarball of Debian's $package $version is not the one this project is built and tested with" \
        "$orig with SHA-256 $actual" "$expected" "$proceed" || return
    printf '%s\n' "$dsc"
}

# Checks that the binary package DEB was built from the source package whose record is DSC (its Source field names
# the same package and version), so the source shipped beside it is its corresponding source.
accept_binary_package() { # DEB DSC
    local deb=$1 dsc=$2
    local source_name source_version
    # A .dsc names the package in Source, a Sources stanza in Package.
    source_name=$(control_field "$dsc" Source)
    [ -n "$source_name" ] || source_name=$(control_field "$dsc" Package)
    source_version=$(control_field "$dsc" Version)
    local from
    from=$(dpkg-deb -f "$deb" Source)
    local built_name=${from%% *} built_version
    [ -n "$built_name" ] || built_name=$(dpkg-deb -f "$deb" Package)
    case "$from" in
        *"("*")") built_version=${from#*(}; built_version=${built_version%)} ;;
        *) built_version=$(dpkg-deb -f "$deb" Version) ;;
    esac
    [ "$built_name $built_version" = "$source_name $source_version" ] || refuse_package \
        "$(basename "$deb") was not built from the source package beside it" \
        "built from $built_name $built_version" "built from $source_name $source_version ($(basename "$dsc"))" \
        "fetch the binary packages and the source package again together (delete their folders in .deps and rerun scripts/setup.sh): Debian publishes both for one revision" \
        || return
}

# Applies our PATCH to the unpacked TREE, or leaves the tree as it was and says why not: the patch
# is made against one Debian revision, and a later revision's own patches may touch the same lines.
apply_patch_or_refuse() { # TREE PATCH WHAT SOURCE_DIR
    local tree=$1 patch_file=$2 what=$3 source_dir=$4
    local said
    if said=$(cd "$tree" && patch -p1 --forward --batch --dry-run < "$patch_file" 2>&1); then
        (cd "$tree" && patch -p1 --forward --batch --quiet < "$patch_file")
        return
    fi
    printf '%s\n' "$said" >&2
    refuse_package "$(basename "$patch_file") does not apply to $what" \
        "the hunks that failed, listed above" \
        "$(basename "$patch_file") applies cleanly after Debian's own patches" \
        "refresh $patch_file against $tree (apply it by hand, mend the failed hunks, diff again) and run scripts/test.sh; or build from the revision it was made for by putting that source package's files into $source_dir (TARNGLOAM's source tarball ships them)" \
        || return
}
