# What make install installs, as install() rules for cmake --install: the
# program, its manual page, the sample help files, and every file of
# contrib/hosts (the host wrappers, their recipes and the sample settings,
# which also become the sysop's settings file). The manual page and
# the files of contrib/hosts name where the others went, so they are
# written at install time, when the prefix of cmake --install --prefix is
# known; DESTDIR is honoured throughout. All of it is the component
# "vorlan", which the Debian package stages on its own.
include(GNUInstallDirs)
set(VORLAN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vorlan
    CACHE STRING "Help files and host wrappers, under the prefix unless absolute")

if(TARGET vorlan)
  install(TARGETS vorlan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT vorlan)
endif()
install(FILES help/VORLHELP.TXT help/QVORLHLP.TXT help/XVORLHLP.TXT
        DESTINATION ${VORLAN_INSTALL_DATADIR} COMPONENT vorlan)
install(CODE "
  set(VORLAN_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
  set(VORLAN_WORK_DIR [[${PROJECT_BINARY_DIR}/install-paths]])
  set(VORLAN_MAN_PAGE [[${PROJECT_BINARY_DIR}/vorlan.1]])
  set(VORLAN_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(VORLAN_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
  set(VORLAN_DATADIR [[${VORLAN_INSTALL_DATADIR}]])
  set(VORLAN_SYSCONFDIR [[${CMAKE_INSTALL_SYSCONFDIR}]])
  include([[${CMAKE_CURRENT_LIST_DIR}/install_paths.cmake]])
" COMPONENT vorlan)
