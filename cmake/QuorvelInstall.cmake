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

install(FILES ${quorvel_packaging}/quorvel-alert.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${quorvel_packaging}/com.quorvel.QuorvelAlert.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${quorvel_packaging}/icons/hicolor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
