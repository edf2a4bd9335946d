# Cross toolchain for the device's 32-bit ARM (Debian armhf, where long is 32 bits): Debian's
# g++-arm-linux-gnueabihf, with the tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VOREL_CROSS_TRIPLET arm-linux-gnueabihf)
set(VOREL_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
