# Installs the program as a desktop program: the executables, the results
# templates in the data folder it looks in when they are not beside it, the
# desktop entry, the icon at every size of the icon theme and the AppStream
# metainfo. `cmake --install` puts it under /usr/local by default; the Debian
# package (QuorvelPackage.cmake) under /usr.
include(GNUInstallDirs)

set(quorvel_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The service comes along: the program's default hosts name it on this
# machine (see README).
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
# bytes.
set(quorvel_compressed)
foreach(source man/quorvel-alert.1 man/quorvel-service.1 man/quorvel-bugreport.1 doc/changelog)
  set(compressed ${PROJECT_BINARY_DIR}/packaging/${source}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "mkdir -p \"$(dirname \"$2\")\" && gzip -9n -c \"$1\" > \"$2\"" sh
            ${quorvel_packaging}/${source} ${compressed}
    DEPENDS ${quorvel_packaging}/${source}
    VERBATIM)
  list(APPEND quorvel_compressed ${compressed})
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
