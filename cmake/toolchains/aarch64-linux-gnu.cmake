# 64-bit ARM, Debian arm64: Raspberry Pi 3, 4 and 5 on a 64-bit system.
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VORLAN_TRIPLET aarch64-linux-gnu)
set(VORLAN_DEB_ARCH arm64)
set(VORLAN_QEMU_NAME qemu-aarch64)
set(VORLAN_QEMU_CPU cortex-a53) # the Pi 3's core, the oldest of them
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
