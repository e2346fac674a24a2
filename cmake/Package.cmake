# The Debian package of the Linux build (cpack -G DEB; scripts/package-linux): both programs, the
# desktop entry, its icon and a manual page for each program, under /usr.
find_program(GZIP gzip REQUIRED)
set(PELMORA_MAN_PAGES pelmora.1 pelmora-census.1)
set(man_gz)
foreach(page IN LISTS PELMORA_MAN_PAGES)
  # Compressed without name or time stamp, so that the same page always gives the same bytes.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/man/${page} >
                             ${CMAKE_BINARY_DIR}/man/${page}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  list(APPEND man_gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(pelmora_man_pages ALL DEPENDS ${man_gz})
include(GNUInstallDirs)
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pelmora developers <pelmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "census of a mail client's mailboxes under Wine")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Pelmora finds the data folder of a mail client run under Wine through the Wine prefix's\n"
       "registry and shows one row per mailbox: account, folder, folder and file counts and the\n"
       "folder's total size. pelmora is the window (Qt 6); pelmora-census prints the same census.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# pelmora_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, as dpkg-shlibdeps finds their packages; a fixed list where it
# is missing.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6, libqt6gui6, libqt6core6, libstdc++6, libc6")
endif()
include(CPack)
