# The Debian package of the Linux build (cpack -G DEB; scripts/package-linux): both programs, the
# desktop entry, its metadata and icons, a manual page for each program, the licence as
# machine-readable copyright file, the changelog and lintian's overrides, under /usr.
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
include(GNUInstallDirs)
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's own revision of the release; the changelog's newest entry names the same.
set(PELMORA_DEBIAN_REVISION 1)
set(debian ${PROJECT_SOURCE_DIR}/app/debian)
file(STRINGS ${debian}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^pelmora \\(${PROJECT_VERSION}-${PELMORA_DEBIAN_REVISION}\\) ")
  message(FATAL_ERROR "app/debian/changelog: the newest entry is \"${newest}\", not one for "
                      "${PROJECT_VERSION}-${PELMORA_DEBIAN_REVISION}")
endif()
set(changelog_gz ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
                   COMMAND ${GZIP} -9nc ${debian}/changelog > ${changelog_gz}
                   DEPENDS ${debian}/changelog VERBATIM)
add_custom_target(pelmora_package_files ALL DEPENDS ${man_gz} ${changelog_gz})

# The copyright file holds LICENSE itself, in the copyright format's indented form.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " PELMORA_LICENSE_TEXT " ${licence}")
configure_file(${debian}/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
                                                               ${debian}/changelog)

set(docdir ${CMAKE_INSTALL_DATADIR}/doc/pelmora)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${changelog_gz} DESTINATION ${docdir})
install(FILES ${debian}/lintian-overrides RENAME pelmora
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pelmora developers <pelmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "census of a mail client's mailboxes under Wine")
# Lines under 80 columns, as the package tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Pelmora finds the data folder of a mail client run under Wine through the\n"
       "Wine prefix's registry and shows one row per mailbox: account, folder,\n"
       "folder and file counts and the folder's total size. pelmora is the window\n"
       "(Qt 6); pelmora-census prints the same census.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELMORA_DEBIAN_REVISION})
# The open-folder command hands the folder to xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# pelmora_<version>-<revision>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, as dpkg-shlibdeps finds their packages; a fixed list where it
# is missing.
# The window's texts are Japanese: a Japanese font that fontconfig offers for its face (the
# desktop's sans-serif), else every text is an empty box (tests/package/fonts_test.sh).
set(PELMORA_JAPANESE_FONTS "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${PELMORA_JAPANESE_FONTS}")
else()
  string(CONCAT CPACK_DEBIAN_PACKAGE_DEPENDS
         "libqt6widgets6, libqt6gui6, libqt6core6, libyaml-cpp0.7, libstdc++6, libc6, "
         "${PELMORA_JAPANESE_FONTS}")
endif()
include(CPack)
