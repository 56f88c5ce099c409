# Checks shared by the install and the package tests; sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The value of KEY in the [Desktop Entry] group of FILE.
entry_value() {
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"
}

# check_tree PREFIX VERSION: the installed files under PREFIX (/usr or
# /usr/local of some root) form one application that a desktop can start and
# a software centre can show, and its command-line tool runs from there.
check_tree() {
    local prefix=$1 version=$2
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

    local program
    for program in "$prefix/bin/Compass" "$prefix/bin/compass-render"; do
        [ -x "$program" ] || fail "$program is not installed"
        # A run path into the build tree would let the installed program work
        # here and nowhere else.
        if readelf -d "$program" | grep -E 'R(UN)?PATH'; then
            fail "$program keeps a run path"
        fi
    done

    local tool=$prefix/bin/compass-render
    local said
    said=$("$tool" --version) || fail "$tool --version failed"
    [[ $said == *"$version"* ]] || fail "$tool --version says '$said', not $version"
}
