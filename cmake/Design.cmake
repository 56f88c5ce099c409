# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# The window's design size and resolution, read from its stored layout, the
# one place that states them, for the tests and benchmarks that check the
# window at them: COMPASS_DESIGN_WIDTH, COMPASS_DESIGN_HEIGHT and
# COMPASS_DESIGN_DPI. A change of the layout configures the build again.
set(layout ${PROJECT_SOURCE_DIR}/src/app/U_Compass.ui)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${layout})
file(READ ${layout} text)
# The window's own geometry is the first rectangle, its resolution a
# property of its own.
if(NOT text MATCHES "<width>([0-9]+)</width><height>([0-9]+)</height>")
    message(FATAL_ERROR "${layout}: no window geometry")
endif()
set(COMPASS_DESIGN_WIDTH ${CMAKE_MATCH_1})
set(COMPASS_DESIGN_HEIGHT ${CMAKE_MATCH_2})
if(NOT text MATCHES "<property name=\"PixelsPerInch\"><number>([0-9]+)</number>")
    message(FATAL_ERROR "${layout}: no PixelsPerInch")
endif()
set(COMPASS_DESIGN_DPI ${CMAKE_MATCH_1})
unset(text)
