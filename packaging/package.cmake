# The Debian package: `cpack -G DEB` in a build folder makes
# vantrel_<version>_<arch>.deb with both programs, their manual pages
# (compressed), the guides, the samples of contrib/ under
# /usr/share/doc/vantrel/examples, the copyright file and the changelog.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr (CPack's DEB generator packs
# for /usr whatever the prefix; the rules below name paths below it).
#
# Every install rule names a component: `programs` (what every install
# gets), `manual` (the manual pages as they are, for `cmake --install`),
# and `debian` (their compressed copies, the copyright file and the
# changelog, which only the package takes).

set(VANTREL_DEB_DIR ${CMAKE_BINARY_DIR}/debian)
set(VANTREL_DEB_FILES "")
foreach(page vantrel.1 vantrel-local.1)
  list(APPEND VANTREL_DEB_FILES ${VANTREL_DEB_DIR}/${page}.gz)
  add_custom_command(OUTPUT ${VANTREL_DEB_DIR}/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_DEB_DIR}
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/${page} > ${VANTREL_DEB_DIR}/${page}.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/man/${page} VERBATIM)
endforeach()
add_custom_command(OUTPUT ${VANTREL_DEB_DIR}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_DEB_DIR}
                   COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${VANTREL_DEB_DIR}/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
list(APPEND VANTREL_DEB_FILES ${VANTREL_DEB_DIR}/changelog.gz)
add_custom_target(vantrel_debian_files ALL DEPENDS ${VANTREL_DEB_FILES})

install(FILES ${VANTREL_DEB_DIR}/vantrel.1.gz ${VANTREL_DEB_DIR}/vantrel-local.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${VANTREL_DEB_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vantrel developers <vantrel@example.org>" CACHE STRING
    "The package's Maintainer field")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode Usenet newsreader for bulletin boards")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "vantrel reads news from a spool (INN tradspool, leafnode) or an NNTP\n"
       "server on the screens of a classic bulletin-board door: a selection\n"
       "screen of the new articles, a pager, kill files and mail replies by\n"
       "UUCP or sendmail. vantrel runs as a door of a board (a telnet socket,\n"
       "sshd, a serial line or a board's DOOR32.SYS), vantrel-local at the\n"
       "console.")
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nano")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "inn2, uucp, default-mta | mail-transport-agent")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL programs debian)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
