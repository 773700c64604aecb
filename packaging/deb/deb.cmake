# make deb: the Debian package of this build's program (the target "deb"),
# vorlan_VERSION_ARCH.deb in VORLAN_DEB_DIR, staged from the install rules
# of cmake/install.cmake with the prefix /usr. Its version is the project's
# and its architecture Debian's name for the target: the cross toolchain
# files set VORLAN_DEB_ARCH, a native build asks dpkg. Only a statically
# linked program without sanitizers is packaged.
if(NOT TARGET vorlan OR NOT VORLAN_STATIC OR VORLAN_SANITIZE)
  set(VORLAN_DEB_ARCH "")
elseif(NOT VORLAN_DEB_ARCH)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE VORLAN_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_dpkg)
  if(no_dpkg)
    set(VORLAN_DEB_ARCH "")
  endif()
endif()
if(VORLAN_DEB_ARCH)
  set(VORLAN_DEB_DIR ${PROJECT_BINARY_DIR} CACHE PATH "Where make deb puts the package")
  set(VORLAN_DEB ${VORLAN_DEB_DIR}/vorlan_${PROJECT_VERSION}_${VORLAN_DEB_ARCH}.deb)
  file(GLOB VORLAN_DEB_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/contrib/hosts/*
       ${PROJECT_SOURCE_DIR}/packaging/deb/* ${PROJECT_SOURCE_DIR}/help/*
       ${PROJECT_SOURCE_DIR}/man/* ${PROJECT_SOURCE_DIR}/cmake/install*.cmake)
  add_custom_command(
    OUTPUT ${VORLAN_DEB}
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/build-deb.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
            ${VORLAN_DEB_ARCH} ${CMAKE_CXX_COMPILER} ${CMAKE_STRIP} ${VORLAN_DEB}
    DEPENDS vorlan ${VORLAN_DEB_INPUTS}
    COMMENT "Debian package ${VORLAN_DEB}"
    VERBATIM)
  add_custom_target(deb DEPENDS ${VORLAN_DEB})
endif()
