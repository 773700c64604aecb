# 32-bit ARM with hardware floating point, Debian armhf (ARMv7 and later):
# Raspberry Pi 2, 3, 4 and 5 on a 32-bit system.
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VORLAN_TRIPLET arm-linux-gnueabihf)
set(VORLAN_DEB_ARCH armhf)
set(VORLAN_QEMU_NAME qemu-arm)
set(VORLAN_QEMU_CPU cortex-a7) # the Pi 2's core, the oldest of them
# (64-bit file offsets, which readdir() needs here, are set for every build
# in CMakeLists.txt.)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
