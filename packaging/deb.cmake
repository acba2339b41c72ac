# What an installation holds beyond the program, and the Debian package
# (cpack -G DEB in the build folder; tools/package).
set(VELMIR_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmir)

# The man page and the Debian changelog go in compressed, without a time
# stamp in the gzip header, so that two builds give the same files.
find_program(VELMIR_GZIP gzip)
set(VELMIR_COMPRESSED)
if(VELMIR_GZIP)
  foreach(pair "docs/velmir.1;velmir.1" "packaging/changelog;changelog.Debian")
    list(GET pair 0 source)
    list(GET pair 1 name)
    set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${copy}
      COMMAND ${VELMIR_GZIP} -9nf ${copy}
      DEPENDS ${CMAKE_SOURCE_DIR}/${source}
      COMMENT "Compressing ${name}")
    list(APPEND VELMIR_COMPRESSED ${copy}.gz)
  endforeach()
  add_custom_target(velmir_compressed_docs ALL DEPENDS ${VELMIR_COMPRESSED})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/velmir.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${VELMIR_DOCDIR})
else()
  install(FILES docs/velmir.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES README.md packaging/copyright DESTINATION ${VELMIR_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${VELMIR_DOCDIR}/examples PATTERN .gitattributes EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmir developers")
set(VELMIR_DEB_MAINTAINER "Velmir developers <velmir@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMIR_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "launcher macro editor for the ZOR DOS communications terminal")
# CPack puts the summary in front of this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmir prepares the launcher macros of unattended runs for the ZOR
communications terminal: logging in, fetching mail, reading the unread
messages of boards, searching file boards, recording logs and logging off.
It edits the settings on full-screen pages driven by single keys and writes
the launcher as macro source and as the terminal's compiled macro, byte for
byte as the DOS terminal reads them (Shift-JIS text, Japanese messages).")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
