#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Packs two build folders of the same source and requires the same bytes:
# the programs, every file's time stamp (the last commit's date, which the
# build sets itself), order, owners and compression.
#
# A build folder is only as current as the machine's compiler and headers
# were when its objects were made. dpkg gives an upgraded header the time it
# had in the package, older than the objects built against the header it
# replaces, so neither ninja nor make sees the change: the folder keeps
# objects whose code is the same but whose debug information, and so the
# programs' build ids, are those of the old headers. When the packages
# differ and the first folder was built before such a change, its package
# is not what this machine builds, and a second fresh build, made as the
# other one was (tests-off.sh), takes its place.
#
# OTHER_BUILD_DIR is tests-off.sh's OUT_DIR/build: that whole OUT_DIR, a
# build of its own made only for this comparison, is removed when done.
#
#   reproducible.sh SOURCE_DIR BUILD_DIR OTHER_BUILD_DIR SETTINGS GENERATOR CXX [CXXFLAGS]
set -euo pipefail
source_dir=$1 first=$2 second=$3 settings=$4 generator=$5 cxx=$6 cxxflags=${7-}
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$(dirname "$second")"' EXIT

# Whether the two packages are the same bytes; where not, what differs.
same() {
    local deb
    for deb in "$@"; do
        echo "$deb: $(sha256sum <"$deb")"
    done
    cmp "$@" && return
    for deb in "$@"; do
        dpkg-deb --raw-extract "$deb" "${deb%.deb}.tree"
    done
    diff -r "${1%.deb}.tree" "${2%.deb}.tree" || true
    return 1
}

# The folders and programs outside the project that a compile reads: the
# compiler's include search path under the build's flags, the compiler, its
# assembler and its linker.
toolchain() {
    local flags program
    read -ra flags <<<"$cxxflags"
    "$cxx" "${flags[@]}" -xc++ -E -v /dev/null 2>&1 >/dev/null |
        sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/s/^ //p'
    realpath "$(command -v "$cxx")"
    for program in cc1plus as ld; do
        program=$("$cxx" -print-prog-name=$program)
        [[ $program = /* ]] || program=$(command -v "$program") || continue
        realpath "$program"
    done
}

# The files of the toolchain installed or changed after the oldest object
# of BUILD_DIR's programs was made.
changed_since_built() {
    local oldest paths
    oldest=$(find "$1/src" "$1/tools" -name '*.o' -printf '%T@ %p\n' | sort -n | head -1 | cut -d' ' -f2-)
    [ -n "$oldest" ] || return 0
    mapfile -t paths < <(toolchain | sort -u)
    find "${paths[@]}" -cnewer "$oldest" -print 2>/dev/null || true
}

# The build must set the time stamps by itself.
unset SOURCE_DATE_EPOCH
debs=("$(pack "$first" "$scratch/1")" "$(pack "$second" "$scratch/2")")
if ! same "${debs[@]}"; then
    changed=$(changed_since_built "$first" | awk 'NR <= 20')
    [ -n "$changed" ] || fail "the two builds give different packages"
    echo "$first was built before these files of the compiler and its headers changed:"
    echo "$changed"
    echo "so its package is not what this machine builds: a fresh build is compared in its place"
    bash "$here/tests-off.sh" "$source_dir" "$scratch/fresh" "$settings" "$generator" >"$scratch/fresh.log" ||
        { cat "$scratch/fresh.log"; fail "the fresh build in place of $first failed"; }
    debs[0]=$(pack "$scratch/fresh/build" "$scratch/3")
    same "${debs[@]}" || fail "two fresh builds give different packages"
fi

# Time stamps: the commit's, not the time of packing.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    epoch=$(git -C "$source_dir" log -1 --format=%ct)
    stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
    dpkg-deb --contents "${debs[0]}" | awk -v stamp="$stamp" '$4 " " $5 != stamp' | grep . &&
        fail "files not stamped with the last commit's time, $stamp"
    echo "every file stamped $stamp, the last commit's time"
fi
echo "two builds, one package"
