# Install rules: `cmake --install` puts the three programs, their manual
# pages and the demo data under the prefix. The Debian packages are built from
# debian/ (dpkg-buildpackage, through scripts/package), which adds the service
# unit, the settings' conffile, the documentation and the maintainer scripts.
include(GNUInstallDirs)

set(VORELAN_PACKAGE_NAME vorelan-server)
set(VORELAN_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/${VORELAN_PACKAGE_NAME})
install(TARGETS vorelan-server vorelan-server-gui vorelan-client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- manual pages, made from each program's --help and --version --------------
find_program(HELP2MAN_EXECUTABLE help2man)
if(HELP2MAN_EXECUTABLE)
  set(VORELAN_MAN_vorelan-server "serve a pharmacy's article catalogue over UDP")
  set(VORELAN_MAN_vorelan-client "send one request to a Vorelan server and print the reply")
  set(pages)
  foreach(program vorelan-server vorelan-client)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    set(include ${PROJECT_SOURCE_DIR}/packaging/${program}.h2m)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN_EXECUTABLE} --no-info --name=${VORELAN_MAN_${program}}
              --include=${include} --output=${page}
              "${PROJECT_SOURCE_DIR}/packaging/help-for-man $<TARGET_FILE:${program}>"
      DEPENDS ${program} ${include} ${PROJECT_SOURCE_DIR}/packaging/help-for-man
      COMMENT "Manual page ${program}(1)"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: the manual pages are neither built nor installed "
                  "(scripts/install-deps installs it)")
endif()

# --- the data to start from ------------------------------------------------------
install(DIRECTORY examples/demo/Data DESTINATION ${VORELAN_SHARE_DIR}/demo)
