# Shared by the toolchain files beside it: Debian's cross compiler for
# VORLAN_TRIPLET, the target's libraries from the cross sysroot and from
# Debian's multiarch folders (libgtest-dev:ARCH, libvterm-dev:ARCH), every
# program linked statically, and the built programs run under qemu-user
# with the oldest processor of the boards the package is for.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VORLAN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORLAN_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VORLAN_TRIPLET})

# Headers and libraries of the target only; programs (pkg-config, qemu,
# strip) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VORLAN_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VORLAN_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Static programs run under qemu without the target's dynamic loader, as
# the package's program does on the board. The platform files set the
# library suffixes after this file: static-libraries.cmake sets them again
# once project() is done.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/static-libraries.cmake)

find_program(VORLAN_QEMU ${VORLAN_QEMU_NAME} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLAN_QEMU} -cpu ${VORLAN_QEMU_CPU})
