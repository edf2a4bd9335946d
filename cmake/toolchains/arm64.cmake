# Cross toolchain for 64-bit ARM (Debian arm64): Debian's g++-aarch64-linux-gnu, with the tests run
# under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VOREL_CROSS_TRIPLET aarch64-linux-gnu)
set(VOREL_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
