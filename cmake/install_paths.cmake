# Run by cmake --install (see install.cmake): writes the manual page and
# every file of contrib/hosts with the installed paths in place of the
# defaults they carry, then installs them. A file that starts with #! is a
# program (mode 755); the rest, the shared vorlan-door.sh and the recipes
# included, are read (mode 644). The files are listed when installing, so a
# wrapper added to contrib/hosts is installed without another edit.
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

# The defaults in the sources are those of a /usr/local install; the door
# script's two settings are told the program and the help files.
function(vorlan_write_installed source target)
  file(READ "${source}" text)
  string(REPLACE "/usr/local/share/vorlan" "${datadir}" text "${text}")
  string(REGEX REPLACE "(^|\n)VORLAN_BIN_DEFAULT=[^\n]*" "\\1VORLAN_BIN_DEFAULT=${bindir}/vorlan"
                       text "${text}")
  string(REGEX REPLACE "(^|\n)VORLAN_DIR_DEFAULT=[^\n]*" "\\1VORLAN_DIR_DEFAULT=${datadir}"
                       text "${text}")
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
file(REMOVE_RECURSE "${work}")
