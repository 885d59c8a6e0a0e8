# Installs the program as a desktop program: the executables, the results
# templates in the data folder it looks in when they are not beside it, the
# desktop entry, the icon at every size of the icon theme and the AppStream
# metainfo. `cmake --install` puts it under /usr/local by default; the Debian
# package (QuorvelPackage.cmake) under /usr.
include(GNUInstallDirs)

set(quorvel_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The service comes along: the program's default hosts name it on this
# machine (see docs/installing.md).
install(TARGETS quorvel-alert quorvel-service quorvel-bugreport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES
    ${PROJECT_SOURCE_DIR}/resources/templates/_mytmpf.dat
    ${PROJECT_SOURCE_DIR}/resources/templates/_smytmpf.dat
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel-alert)

# The service's sandboxed unit, installed but not enabled: it needs the
# application keys first (see the comments in it).
install(FILES ${quorvel_packaging}/systemd/quorvel-service.service DESTINATION lib/systemd/system)

install(FILES ${quorvel_packaging}/quorvel-alert.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${quorvel_packaging}/com.quorvel.QuorvelAlert.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${quorvel_packaging}/icons/hicolor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Manual pages, and the copyright and changelog under share/doc as Debian
# lays them out; compressed without a time stamp, so a rebuild gives the same
# bytes. The manual pages name the version project() gives; the changelog
# and the metainfo's releases are the history of releases, written by hand
# (tests/install checks that their newest entry is this version).
set(quorvel_docs)
foreach(page quorvel-alert quorvel-service quorvel-bugreport)
  configure_file(${quorvel_packaging}/man/${page}.1.in ${PROJECT_BINARY_DIR}/packaging/man/${page}.1 @ONLY)
  list(APPEND quorvel_docs ${PROJECT_BINARY_DIR}/packaging/man/${page}.1)
endforeach()
configure_file(${quorvel_packaging}/doc/changelog ${PROJECT_BINARY_DIR}/packaging/doc/changelog COPYONLY)
list(APPEND quorvel_docs ${PROJECT_BINARY_DIR}/packaging/doc/changelog)
set(quorvel_compressed)
foreach(source ${quorvel_docs})
  add_custom_command(OUTPUT ${source}.gz
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$1.gz\"" sh ${source}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND quorvel_compressed ${source}.gz)
endforeach()
add_custom_target(quorvel-docs ALL DEPENDS ${quorvel_compressed})
install(FILES
    ${PROJECT_BINARY_DIR}/packaging/man/quorvel-alert.1.gz
    ${PROJECT_BINARY_DIR}/packaging/man/quorvel-service.1.gz
    ${PROJECT_BINARY_DIR}/packaging/man/quorvel-bugreport.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
    ${quorvel_packaging}/doc/copyright
    ${PROJECT_BINARY_DIR}/packaging/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel-alert)
