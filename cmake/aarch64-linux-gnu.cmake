# Cross-builds for 64-bit ARM Linux with Debian's cross compiler, against Debian's arm64 libraries
# installed beside the amd64 ones (dpkg --add-architecture arm64; `scripts/setup.sh arm64` installs
# them). Programs made during the build and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# GCC for aarch64 fuses a*b+c into one multiply-add by default, which rounds once instead of twice.
# The project's own code turns that off itself; here JUCE's code is built without it too, so that
# a JUCE routine on the audio path (a buffer's gain, a vector add) gives x86-64's bits as well.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")

set(TARNGLOAM_ARM64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TARNGLOAM_ARM64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TARNGLOAM_ARM64_TRIPLE}-g++)

# The cross compiler's own sysroot is /usr/aarch64-linux-gnu; the -dev packages' headers and
# libraries are in the multiarch folders of / (/usr/include/aarch64-linux-gnu,
# /usr/lib/aarch64-linux-gnu), which the compiler already searches. Libraries and headers are taken
# from those roots only, programs (python3, lv2ls) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNGLOAM_ARM64_TRIPLE} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${TARNGLOAM_ARM64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must offer the arm64 .pc files, never the build machine's: Debian's wrapper
# (aarch64-linux-gnu-pkg-config, from pkgconf) sets the search path for the triple.
set(PKG_CONFIG_EXECUTABLE ${TARNGLOAM_ARM64_TRIPLE}-pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_PATH} "")

# arm64 programs made during the build (JUCE's VST3 moduleinfo and LV2 manifest helpers, the preset
# writer) and the tests run under qemu-user. No -L: libc6:arm64 (which the -dev packages bring)
# puts the dynamic loader at /lib/ld-linux-aarch64.so.1 and the libraries in the multiarch
# folders, so the loader and libc come from one package; the cross compiler's copy in
# /usr/aarch64-linux-gnu is an older revision, and -L would pair its loader with the other's libc.
find_program(TARNGLOAM_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TARNGLOAM_QEMU_AARCH64}")
