# The part every Debian cross toolchain shares: given VOREL_CROSS_TRIPLET (arm-linux-gnueabihf)
# and VOREL_CROSS_QEMU (qemu-arm), it compiles with the triplet's GCC, finds libraries and
# pkg-config files only in the target's multiarch folders, and runs the target's programs (the
# tests, and the tools the build itself runs) under qemu's user mode.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VOREL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOREL_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VOREL_CROSS_TRIPLET})

# Debian's multiarch layout: the target's libraries under /usr/lib/TRIPLET, headers in /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/${VOREL_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VOREL_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# No -L prefix: the multiarch libc6 puts the target's loader where the programs look for it, and
# the cross compiler's own copy of the C library under /usr/TRIPLET is another build of it, which
# crashes at the first thread when mixed with the multiarch libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOREL_CROSS_QEMU})
