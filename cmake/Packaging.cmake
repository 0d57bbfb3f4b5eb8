# Installation beyond the programs, and the Debian package:
#   cmake --build build && (cd build && cpack -G DEB)
# gives build/can-quarvel_<version>_<arch>.deb, installed under /usr.

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/can-quarvel)

# Manual pages and the changelog go in compressed, without time stamps.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_gzipped "")
foreach(_file can-quarvel.1 can-quarvel-log.1 changelog)
  set(_out ${CMAKE_BINARY_DIR}/packaging/${_file}.gz)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${_pkg}/${_file} > ${_out}
    DEPENDS ${_pkg}/${_file} VERBATIM)
  list(APPEND _gzipped ${_out})
endforeach()
add_custom_target(quarvel_package_files ALL DEPENDS ${_gzipped})

install(FILES ${CMAKE_BINARY_DIR}/packaging/can-quarvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${_pkg}/copyright DESTINATION ${_docdir})
install(FILES ${_pkg}/can-quarvel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME can-quarvel.xml)
# Named after the component's id, as AppStream looks it up.
install(FILES ${_pkg}/can-quarvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME io.github.canquarvel.CanQuarvel.metainfo.xml)
# The command-line tool, where this tree builds it.
if(TARGET can-quarvel-log)
  install(TARGETS can-quarvel-log RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/can-quarvel-log.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME can-quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "CAN-Quarvel developers")
set(CPACK_PACKAGE_CONTACT "CAN-Quarvel developers <can-quarvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch and drive a CAN bus")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop tool for a CAN bus with a German user interface: receive list,\n"
    "send list with automatic sending, instruments, log playback, bus load\n"
    "and CAN databases (DBC), through Brell-CAN adapters, SocketCAN\n"
    "interfaces or serial-line adapters. Includes can-quarvel-log, which\n"
    "decodes, checks and converts CAN logs on the command line.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
