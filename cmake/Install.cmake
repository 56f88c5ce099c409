# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Install rules and the Debian package.
#
# Everything goes under the usual FHS places below CMAKE_INSTALL_PREFIX, so
# the menu entry, the icons and the metainfo are found by desktops and
# software centres with no further set-up:
#   bin/Compass, bin/compass-render
#   share/applications/<id>.desktop
#   share/icons/hicolor/{32x32,scalable}/apps/<id>.{png,svg}
#   share/metainfo/<id>.metainfo.xml

include(GNUInstallDirs)

# Both programs link only to system libraries, so they need no run path;
# the one Qt's standard set-up gives ($ORIGIN/../lib) is dropped, as Debian
# wants for programs in /usr/bin.
set_target_properties(Compass compass-render PROPERTIES INSTALL_RPATH "")
install(TARGETS Compass compass-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES data/${COMPASS_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES data/icons/compass-32.png
    DESTINATION ${icon_dir}/32x32/apps RENAME ${COMPASS_APP_ID}.png)
install(FILES data/icons/compass.svg
    DESTINATION ${icon_dir}/scalable/apps RENAME ${COMPASS_APP_ID}.svg)

configure_file(data/${COMPASS_APP_ID}.metainfo.xml.in
    generated/${COMPASS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/generated/${COMPASS_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# cpack -G DEB: the package's dependencies are read off the installed
# binaries by dpkg-shlibdeps; fonts-liberation is added by hand, since the
# labels are laid out with Arial's metrics and nothing links to a font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME compass-drawing-demo)
# All four parts: CPack would otherwise build the version from the first three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${COMPASS_COMPANY})
set(CPACK_PACKAGE_CONTACT "${COMPASS_COMPANY} <packages@compass-demo.example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_HOMEPAGE_URL ${COMPASS_HOME_PAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "draws a compass whose dial or pointer turns to a chosen heading")
set(CPACK_PACKAGE_DESCRIPTION
    "A Qt 6 demonstration program that shows how a compass is drawn: a dial\n\
with ticks and turned labels, and a pointer. The dial or the pointer turns\n\
to a heading typed or stepped in whole degrees. compass-render draws the\n\
same compass into a picture file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
include(CPack)
