# Run by cmake --install (see install.cmake): writes the manual page and
# every file of contrib/hosts with the installed paths in place of the
# defaults they carry, then installs them. A file that starts with #! is a
# program (mode 755); the rest, the shared vorlan-door.sh, the recipes and
# the sample settings included, are read (mode 644). The files are listed
# when installing, so a wrapper added to contrib/hosts is installed without
# another edit.
#
# The sample settings (hosts.conf) also become the sysop's settings file in
# SYSCONFDIR/vorlan, /etc/vorlan for the prefix /usr: only when there is
# none, since the sysop edits that one, and outside the manifest, so that
# make uninstall leaves it as the package's removal leaves its conffile.
function(vorlan_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
vorlan_installed_path(bindir "${VORLAN_BINDIR}")
vorlan_installed_path(mandir "${VORLAN_MANDIR}")
vorlan_installed_path(datadir "${VORLAN_DATADIR}")
if(NOT IS_ABSOLUTE "${VORLAN_SYSCONFDIR}" AND CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(sysconfdir "/${VORLAN_SYSCONFDIR}")
else()
  vorlan_installed_path(sysconfdir "${VORLAN_SYSCONFDIR}")
endif()
set(settings "${sysconfdir}/vorlan/hosts.conf")

# The defaults in the sources are those of a /usr/local install; the door
# script is told the program, the help files and the settings file, and
# each wrapper the door script.
function(vorlan_write_installed source target)
  file(READ "${source}" text)
  string(REPLACE "/usr/local/share/vorlan" "${datadir}" text "${text}")
  string(REPLACE "/usr/local/etc/vorlan" "${sysconfdir}/vorlan" text "${text}")
  foreach(line "VORLAN_BIN_DEFAULT=${bindir}/vorlan" "VORLAN_DIR_DEFAULT=${datadir}"
               "VORLAN_SETTINGS_DEFAULT=${settings}"
               "vorlan_library=${datadir}/hosts/vorlan-door.sh")
    string(REGEX MATCH "^[^=]*=" name "${line}")
    string(REGEX REPLACE "(^|\n)${name}[^\n]*" "\\1${line}" text "${text}")
  endforeach()
  file(WRITE "${target}" "${text}")
endfunction()

set(read_only OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(program ${read_only} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
# A folder of this run's own: make install and the package may stage from
# the same build at once.
string(RANDOM LENGTH 12 run)
set(work "${VORLAN_WORK_DIR}/${run}")

vorlan_write_installed("${VORLAN_MAN_PAGE}" "${work}/man/vorlan.1")
file(INSTALL "${work}/man/vorlan.1" DESTINATION "${mandir}/man1"
     PERMISSIONS ${read_only})

file(GLOB hosts LIST_DIRECTORIES false "${VORLAN_SOURCE_DIR}/contrib/hosts/*")
list(SORT hosts)
foreach(source IN LISTS hosts)
  get_filename_component(name "${source}" NAME)
  vorlan_write_installed("${source}" "${work}/hosts/${name}")
  file(STRINGS "${source}" first LIMIT_COUNT 1)
  if(first MATCHES "^#!")
    set(mode ${program})
  else()
    set(mode ${read_only})
  endif()
  file(INSTALL "${work}/hosts/${name}" DESTINATION "${datadir}/hosts"
       PERMISSIONS ${mode})
endforeach()
if(EXISTS "$ENV{DESTDIR}${settings}")
  message(STATUS "Keeping the settings: $ENV{DESTDIR}${settings}")
else()
  message(STATUS "Installing the settings: $ENV{DESTDIR}${settings}")
  file(COPY "${work}/hosts/hosts.conf" DESTINATION "$ENV{DESTDIR}${sysconfdir}/vorlan"
       FILE_PERMISSIONS ${read_only})
endif()
file(REMOVE_RECURSE "${work}")
