# The Debian package: `cpack -G DEB` in the build folder gives
# quorvel-alert_<version>_<arch>.deb. Its dependencies are computed from the
# binaries (dpkg-shlibdeps); the few things the program loads by name at run
# time, which no binary links, are named here.
set(CPACK_PACKAGE_NAME quorvel-alert)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Watches the marketplace for new wholesale lots")
# One line each: the package's long description keeps lines under 80
# characters.
set(CPACK_PACKAGE_DESCRIPTION
  "Quorvel Alert keeps a list of named search alerts, checks them on demand or
automatically, stores the listings found and tells about new ones with a
desktop notice. It shows results as a table and as a page with pictures.")
set(CPACK_PACKAGE_CONTACT "Quorvel Alert maintainers <alert@quorvel.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time rather than linked: the SQLite driver of Qt SQL and the
# helper process of the web view.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6webenginecore6-bin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, hicolor-icon-theme")

include(CPack)
