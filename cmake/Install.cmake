# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Install rules and the Debian package.
#
# Everything goes under the usual FHS places below CMAKE_INSTALL_PREFIX, so
# the menu entry, the icons and the metainfo are found by desktops and
# software centres with no further set-up:
#   bin/Compass, bin/compass-render
#   share/applications/<id>.desktop
#   share/icons/hicolor/{16x16,...,256x256,scalable}/apps/<id>.{png,svg}
#   share/metainfo/<id>.metainfo.xml
#   share/man/man1/Compass.1.gz, share/man/man1/compass-render.1.gz
#   share/doc/<package>/copyright, share/doc/<package>/changelog.gz

include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME compass-drawing-demo)
set(CPACK_PACKAGE_CONTACT "${COMPASS_COMPANY} <packages@compass-demo.example.org>"
    CACHE STRING "Maintainer of the Debian package")
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(generated ${PROJECT_BINARY_DIR}/generated)

# Both programs link only to system libraries, so they need no run path;
# the one Qt's standard set-up gives ($ORIGIN/../lib) is dropped, as Debian
# wants for programs in /usr/bin.
set_target_properties(Compass compass-render PROPERTIES INSTALL_RPATH "")
install(TARGETS Compass compass-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compilers' names and versions (.comment, mostly from the C run-time's
# start-up files) go too: they serve nothing at run time.
install(CODE "
foreach(program Compass compass-render)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()")

install(FILES data/${COMPASS_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size IN LISTS COMPASS_ICON_SIZES)
    install(FILES data/icons/compass-${size}.png
        DESTINATION ${icon_dir}/${size}x${size}/apps RENAME ${COMPASS_APP_ID}.png)
endforeach()
install(FILES data/icons/compass.svg
    DESTINATION ${icon_dir}/scalable/apps RENAME ${COMPASS_APP_ID}.svg)

configure_file(data/${COMPASS_APP_ID}.metainfo.xml.in
    generated/${COMPASS_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${COMPASS_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The copyright file in Debian's machine-readable format, the MIT terms
# taken from LICENSE, from its permission notice on, one space in, with
# " ." for an empty line.
file(READ LICENSE licence)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" licence "${licence}")
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
set(COMPASS_MIT_TERMS " ${licence}")
file(READ data/copyright.in copyright)
string(REGEX REPLACE "^(#[^\n]*\n)+" "" copyright "${copyright}")
string(STRIP "${copyright}" copyright)
file(CONFIGURE OUTPUT ${generated}/copyright CONTENT "${copyright}\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/data/copyright.in)
install(FILES ${generated}/copyright DESTINATION ${doc_dir})

# The changelog of the releases (cmake/Releases.cmake) and the manual pages,
# compressed as Debian wants them: gzip -9, with no name or time stamp in
# the header, so that every build gives the same bytes.
file(CONFIGURE OUTPUT ${generated}/changelog CONTENT "${COMPASS_CHANGELOG}" @ONLY)
set(compressed ${generated}/changelog)
foreach(page Compass compass-render)
    configure_file(man/${page}.1.in generated/man/${page}.1 @ONLY)
    list(APPEND compressed ${generated}/man/${page}.1)
endforeach()
find_program(GZIP gzip REQUIRED)
set(gzipped "")
foreach(file IN LISTS compressed)
    add_custom_command(OUTPUT ${file}.gz
        COMMAND ${GZIP} -9nkf ${file}
        DEPENDS ${file} VERBATIM)
    list(APPEND gzipped ${file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${gzipped})
install(FILES ${generated}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${generated}/man/Compass.1.gz ${generated}/man/compass-render.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB: the package's dependencies are read off the installed
# binaries by dpkg-shlibdeps; fonts-liberation is added by hand, since the
# labels are laid out with Arial's metrics and nothing links to a font.
# xdg-utils is recommended: the footer opens the home page through
# xdg-open on desktops that have no portal for it.
set(CPACK_GENERATOR DEB)
# All four parts: CPack would otherwise build the version from the first three.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${COMPASS_COMPANY})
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
# xdg-utils opens the footer's link where no portal does; qt6-wayland makes
# the window a native client of a Wayland desktop, drawn at its output's
# scale, where without it Qt falls back to Xwayland, which the compositor
# enlarges as a picture.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
# The same package from every build of one commit: every file's time is
# the last commit's (SOURCE_DATE_EPOCH, set when cpack runs; see the file).
configure_file(cmake/CPackProject.cmake.in CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProject.cmake)
include(CPack)
