# make package: a Debian package of the installed tree under /usr, made by
# CPack as havrel_VERSION_ARCH.deb. Its dependencies come from the libraries
# the programs really link (dpkg-shlibdeps), so the ncurses runtime is named
# by the package that provides it on the building machine.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME havrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "offline US ZIP code lookup in a full-screen terminal form")
set(CPACK_PACKAGE_DESCRIPTION "Havrel looks up US ZIP codes, cities and states offline in an 80 x 25
colour form in the terminal. keru builds, checks and queries its data file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Havrel developers <havrel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_modes.cmake)
include(CPack)
