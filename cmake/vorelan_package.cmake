# Installing and packaging: `cmake --install` puts the two programs, their
# manual pages, the service unit, the demo data, an example settings file and
# the documentation under the prefix; `cpack` makes the Debian package of the
# same files, with the maintainer scripts of packaging/. scripts/package
# builds it the way it is shipped.
include(GNUInstallDirs)

set(VORELAN_PACKAGE_NAME vorelan-server)
set(VORELAN_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VORELAN_PACKAGE_NAME})
set(VORELAN_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/${VORELAN_PACKAGE_NAME})
# Relative to the prefix, so that `cmake --install --prefix DIR` stays in DIR;
# the package (prefix /usr) gets /usr/lib/systemd/system.
set(VORELAN_SYSTEMD_UNIT_DIR lib/systemd/system
    CACHE STRING "Where the systemd service unit is installed")
set(VORELAN_PACKAGE_MAINTAINER
    "Vorelan Server maintainers <maintainers@users.noreply.c-seed-1045995e.example>"
    CACHE STRING "The Maintainer of the Debian package")

install(TARGETS vorelan-server vorelan-client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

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
      OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${HELP2MAN_EXECUTABLE} --no-info --name=${VORELAN_MAN_${program}}
              --include=${include} --output=${page} $<TARGET_FILE:${program}>
      # -n: no name nor time stamp inside, so the same page gives the same file.
      COMMAND gzip -9 -n -f -k ${page}
      DEPENDS ${program} ${include}
      COMMENT "Manual page ${program}(1)"
      VERBATIM)
    list(APPEND pages ${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found: the manual pages are neither built nor installed "
                  "(scripts/install-deps installs it)")
endif()

# --- the service, the data to start from, the documentation -------------------
install(FILES packaging/vorelan-server.service DESTINATION ${VORELAN_SYSTEMD_UNIT_DIR})
install(DIRECTORY examples/demo/Data DESTINATION ${VORELAN_SHARE_DIR}/demo)
install(FILES packaging/Parametres.ini.example DESTINATION ${VORELAN_SHARE_DIR}
        RENAME Parametres.ini)

set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${changelog}
  DEPENDS packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES README.md packaging/copyright ${changelog} DESTINATION ${VORELAN_DOC_DIR})
# What lintian reports about the package and is meant, each with its reason.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${VORELAN_PACKAGE_NAME})

# --- the Debian package --------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORELAN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${VORELAN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "article catalogue server for a pharmacy's client programs")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorelan Server keeps a pharmacy's article catalogue (codes, designations,
prices, barcodes, CIP13 codes, sales counters and stock flags) in one XML file
and serves it over UDP to the business's client programs: the tills, the
production program, the web site and the extractor.

The package installs the server and vorelan-client, a systemd service that
runs the server as the system user vorelan in /var/lib/vorelan, the demo data
and an example settings file. The service is installed but not enabled.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the maintainer scripts need adduser
# (deb-systemd-helper and runuser come with essential packages).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/prerm
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/vorelan_package_strip.cmake)
include(CPack)
