# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Checks shared by the install and the package tests; sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Packs BUILD_DIR into the folder OUT (CPack's staging tree too, so that the
# build folder is left as it was) and prints the path of the one .deb made.
pack() {
    mkdir -p "$2"
    cpack --config "$1/CPackConfig.cmake" -G DEB -B "$2" >"$2/cpack.log" ||
        { cat "$2/cpack.log" >&2; fail "cpack failed in $1"; }
    local debs=("$2"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $(ls "$2")"
    echo "${debs[0]}"
}

# The value of KEY in the [Desktop Entry] group of FILE.
entry_value() {
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"
}

# The options a text names: every "-word" and "--word" in it that follows a
# space, a comma or a bracket, one a line, sorted.
options_named() {
    grep -oE -- '(^|[][ ,|(])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z-]+' | LC_ALL=C sort -u
}

# check_manual PREFIX PROGRAM: the program's manual page is installed under
# PREFIX, compressed, reads without a warning from man (as lintian reads it),
# is named after the program, and lists the same options as the program's
# --help. A program that does not answer --help at once is only
# checked for the page. --help needs no display.
check_manual() {
    local prefix=$1 program=$2
    local page=$prefix/share/man/man1/$program.1.gz
    [ -f "$page" ] || fail "no manual page $page"
    gzip -t "$page" || fail "$page is not gzip data"
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page: $warnings"
    local text
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l -P cat "$page" 2>/dev/null | sed 's/.\x08//g')
    grep -qE "^ +$program - " <<<"$text" || fail "$page does not name $program"
    local help
    if help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 5 "$prefix/bin/$program" --help 2>/dev/null); then
        local options
        options=$(sed -n '/^OPTIONS/,/^[A-Z]/p' <<<"$text" | options_named)
        [ "$options" = "$(options_named <<<"$help")" ] ||
            fail "$page lists the options $(echo $options), but --help gives $(options_named <<<"$help" | tr '\n' ' ')"
    else
        echo "$program does not answer --help: its page's options are not compared"
    fi
}

# check_tree ROOT PREFIX VERSION: the files installed under PREFIX (/usr or
# /usr/local) of the scratch root ROOT form one application that a desktop
# can start and a software centre can show, and its command-line tool runs
# from there. Works in the caller's $scratch folder, which the caller removes.
check_tree() {
    local root=$1 version=$3
    local prefix=$root$2
    local entries=("$prefix"/share/applications/*.desktop)
    [ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] ||
        fail "expected one menu entry in $prefix/share/applications"
    local entry=${entries[0]}
    local id
    id=$(basename "$entry" .desktop)

    desktop-file-validate "$entry" || fail "$entry does not validate"

    # The menu starts the program by name from PATH: it must be there.
    local exec
    exec=$(entry_value "$entry" Exec)
    [ -x "$prefix/bin/${exec%% *}" ] || fail "Exec=$exec is not in $prefix/bin"

    # The icon theme finds the icon by the entry's Icon name.
    [ "$(entry_value "$entry" Icon)" = "$id" ] || fail "Icon is not named $id"
    local png=$prefix/share/icons/hicolor/32x32/apps/$id.png
    local svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
    file -b "$png" | grep -q '^PNG image data, 32 x 32,' ||
        fail "$png is not a 32 x 32 PNG: $(file -b "$png")"
    file -b "$svg" | grep -q '^SVG' || fail "$svg is not SVG: $(file -b "$svg")"

    local metainfo=$prefix/share/metainfo/$id.metainfo.xml
    [ -f "$metainfo" ] || fail "no metainfo named $id"
    appstreamcli validate-tree --no-net --strict "$prefix" ||
        fail "the metainfo under $prefix does not validate"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the metainfo has no release $version"

    # What a software centre's catalog makes of the tree: the entry, the
    # metainfo and an icon of at least 64 pixels, found and joined.
    local catalog=$scratch/catalog
    appstreamcli compose --no-net --origin=compass --prefix="$2" \
        --result-root="$catalog" "$root" || fail "the catalog cannot be composed"
    zcat "$catalog"/"$2"/share/swcatalog/xml/compass.xml.gz >"$catalog/catalog.xml"
    grep -q "<id>$id</id>" "$catalog/catalog.xml" || fail "$id is not in the catalog"
    grep -q '<icon type="cached" width="64" height="64">' "$catalog/catalog.xml" ||
        fail "the catalog has no 64 x 64 icon"

    local program
    for program in "$prefix/bin/Compass" "$prefix/bin/compass-render"; do
        [ -x "$program" ] || fail "$program is not installed"
        # Their libraries are all the system's: a run path could only point
        # into the build tree or beside the program, where none belong.
        if readelf -d "$program" | grep -E 'R(UN)?PATH'; then
            fail "$program keeps a run path"
        fi
        # Installed stripped, as the README installs and the package packs
        # them, and without the compilers' .comment.
        local sections
        sections=$(readelf --section-headers --wide "$program")
        if grep -E '\.(symtab|debug_info|comment) ' <<<"$sections"; then
            fail "$program is installed with symbols, debug information or a .comment section"
        fi
    done

    check_manual "$prefix" Compass
    check_manual "$prefix" compass-render

    local tool=$prefix/bin/compass-render
    local said
    said=$("$tool" --version) || fail "$tool --version failed"
    [ "${said##* }" = "$version" ] || fail "$tool --version says '$said', not $version"

    # A real picture: the 400-pixel compass at heading 45, rotate dial, has
    # the red half of the pointer above the centre and the black below.
    local picture=$scratch/compass.png
    "$tool" --size 400 --heading 45 --type dial --out "$picture" || fail "$tool could not render"
    local drawn
    drawn=$(file -b "$picture" | cut -d, -f1-2)
    drawn+=$(convert "$picture" -format ', %[hex:p{200,150}] %[hex:p{200,300}]' info:)
    [ "$drawn" = "PNG image data, 400 x 400, FF0000 000000" ] ||
        fail "$tool drew $drawn"
}
