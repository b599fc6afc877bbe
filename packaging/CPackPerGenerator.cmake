# Read by CPack for each generator: the .deb installs below /usr with Debian's documentation; the
# tarball is a relocatable folder with its install script.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_COMPONENTS_ALL plugin debian)
    # dpkg-shlibdeps reads the binaries and finds their libraries as the package's architecture
    # (for arm64: with aarch64-linux-gnu-objdump, in the arm64 multiarch folders).
    set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
else()
    set(CPACK_PACKAGING_INSTALL_PREFIX "/")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_ARCHIVE_FILE_NAME}")
    set(CPACK_COMPONENTS_ALL plugin tarball)
endif()
