# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT

# Reads data/releases.txt, the one list of releases, and gives:
#   COMPASS_RELEASE_DATE   the newest release's date, YYYY-MM-DD
#   COMPASS_RELEASE_EPOCH  its midnight UTC in seconds since 1970
#   COMPASS_COPYRIGHT_YEARS  the first release's year to the newest's
#   COMPASS_RELEASES_XML   the metainfo's <release> elements
#   COMPASS_CHANGELOG      the Debian changelog, with @CPACK_PACKAGE_NAME@
#                          and @CPACK_PACKAGE_CONTACT@ left to fill in
# The newest release must be the project's version.

set(releases_file ${PROJECT_SOURCE_DIR}/data/releases.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${releases_file})

# Seconds since 1970 of midnight UTC on a day of the Gregorian calendar
# (the days-from-civil count, with March as the first month of the year).
function(compass_day_epoch out year month day)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR days "365 * ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400
                    + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
    math(EXPR seconds "${days} * 86400")
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# An epoch written with string(TIMESTAMP), which reads SOURCE_DATE_EPOCH.
function(compass_format_epoch out epoch format)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    string(TIMESTAMP text "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(COMPASS_RELEASES_XML "")
set(COMPASS_CHANGELOG "")
unset(COMPASS_RELEASE_DATE)
unset(version)     # the release being read
set(changes "")   # the current release's changes, as changelog lines
set(items "")     # and as the metainfo's list items
set(trailer "")

# Closes the release being read: its changelog entry and its metainfo element.
macro(compass_close_release)
    if(DEFINED version)
        string(APPEND COMPASS_CHANGELOG
            "@CPACK_PACKAGE_NAME@ (${version}) unstable; urgency=medium\n\n"
            "${changes}\n -- @CPACK_PACKAGE_CONTACT@  ${trailer}\n\n")
        string(APPEND COMPASS_RELEASES_XML
            "    <release version=\"${version}\" date=\"${date}\">\n"
            "      <description>\n        <ul>\n${items}        </ul>\n      </description>\n"
            "    </release>\n")
        set(items "")
        set(changes "")
    endif()
endmacro()

# Ends the change being read: a list item of the metainfo, its text escaped.
macro(compass_add_item)
    string(REPLACE "&" "&amp;" item "${item}")
    string(REPLACE "<" "&lt;" item "${item}")
    string(REPLACE ">" "&gt;" item "${item}")
    string(APPEND items "          <li>${item}</li>\n")
    set(item "")
endmacro()

# A semicolon would split a line in two: CMake's list separator.
file(STRINGS ${releases_file} lines ENCODING UTF-8)
set(item "")
foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
        continue()
    endif()
    if(NOT line MATCHES "^  " AND NOT item STREQUAL "")
        compass_add_item()
    endif()
    if(line MATCHES "^([0-9]+(\\.[0-9]+)*) ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        compass_close_release()
        set(version ${CMAKE_MATCH_1})
        set(date "${CMAKE_MATCH_3}-${CMAKE_MATCH_4}-${CMAKE_MATCH_5}")
        set(first_year ${CMAKE_MATCH_3})
        compass_day_epoch(epoch ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5})
        compass_format_epoch(trailer ${epoch} "%a, %d %b %Y %H:%M:%S +0000")
        if(NOT DEFINED COMPASS_RELEASE_DATE)
            if(NOT version STREQUAL PROJECT_VERSION)
                message(FATAL_ERROR "${releases_file}: the newest release is ${version}, "
                                    "but the project's version is ${PROJECT_VERSION}")
            endif()
            set(COMPASS_RELEASE_DATE ${date})
            set(COMPASS_RELEASE_EPOCH ${epoch})
            set(newest_year ${first_year})
        endif()
    elseif(DEFINED version AND line MATCHES "^- (.+)$")
        string(APPEND changes "  * ${CMAKE_MATCH_1}\n")
        set(item "${CMAKE_MATCH_1}")
    elseif(NOT item STREQUAL "" AND line MATCHES "^  (.+)$")
        string(APPEND changes "    ${CMAKE_MATCH_1}\n")
        string(APPEND item " ${CMAKE_MATCH_1}")
    else()
        message(FATAL_ERROR "${releases_file}: cannot read \"${line}\"")
    endif()
endforeach()
if(NOT item STREQUAL "")
    compass_add_item()
endif()
compass_close_release()
if(NOT DEFINED COMPASS_RELEASE_DATE)
    message(FATAL_ERROR "${releases_file} names no release")
endif()
set(COMPASS_COPYRIGHT_YEARS ${first_year})
if(NOT first_year STREQUAL newest_year)
    string(APPEND COMPASS_COPYRIGHT_YEARS "-${newest_year}")
endif()
string(STRIP "${COMPASS_RELEASES_XML}" COMPASS_RELEASES_XML)
string(STRIP "${COMPASS_CHANGELOG}" COMPASS_CHANGELOG)
string(APPEND COMPASS_CHANGELOG "\n")
