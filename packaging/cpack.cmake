# `cpack -G DEB` in the build folder: a Debian package of what `cmake --install` puts in place,
# under /usr, with its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME ${CIS_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Continental Intercept Shield authors")
set(CPACK_PACKAGE_CONTACT ${CIS_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# The long description, in lines that fit Debian's 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "One enemy missile at a time falls from the sky. Steer the targeting cursor"
       "with the arrow keys and fire the two ground lasers with F1 before it reaches"
       "the ground. A faithful port of a small arcade game for the IBM PC with an EGA"
       "adapter, its PC speaker music included, with a headless runner that plays"
       "scripted sessions on a virtual clock.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE ${CIS_LICENSE_SPDX})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The debug information of a build that has it (RelWithDebInfo, a packager's default here) goes
# to an -dbgsym package, which CPack makes from the files before it strips them itself.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
else()
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(CIS_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CIS_HOMEPAGE_URL})
endif()
# Debian keeps games in /usr/games, man pages and changelogs compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-layout.cmake)

include(CPack)
