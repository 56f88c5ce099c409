#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Configures the source with the tests on where programs that a tier runs
# are missing. For each ROW, "PROGRAM PACKAGE OPTION", the configuration
# with OPTION on and PROGRAM missing must stop and name the program, its
# Debian package and the option; with every row's program missing and the
# tiers off, the configuration of the offscreen tests must succeed. A
# program is hidden by a PATH of links to everything else in /usr/bin, with
# the usual folders kept out of CMake's search.
#
#   missing-tool.sh SOURCE_DIR GENERATOR ROW...
set -euo pipefail
source_dir=$1 generator=$2
shift 2
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# configure HIDDEN... -- CMAKE_ARGS...: configures a new build folder with
# the programs HIDDEN left out of PATH; the output is in $scratch/configure.log.
configure() {
    local hidden=() bin=$scratch/bin
    while [ "$1" != -- ]; do hidden+=("$1"); shift; done
    shift
    rm -rf "$bin" "$scratch/build"
    mkdir "$bin"
    for tool in /usr/bin/*; do
        [[ " ${hidden[*]} " == *" ${tool##*/} "* ]] || ln -s "$tool" "$bin/"
    done
    PATH=$bin cmake -S "$source_dir" -B "$scratch/build" -G "$generator" -DBUILD_TESTING=ON \
        "-DCMAKE_IGNORE_PATH=/usr/bin;/bin;/usr/sbin;/sbin;/usr/local/bin;/usr/local/sbin" "$@" \
        >"$scratch/configure.log" 2>&1
}

programs=()
for row in "$@"; do
    read -r program package option <<<"$row"
    programs+=("$program")
    ! configure "$program" -- "-D$option=ON" || { cat "$scratch/configure.log"; fail "configured $option without $program"; }
    # The message, with CMake's line breaks taken out.
    said=$(tr -s ' \n' ' ' <"$scratch/configure.log")
    [[ $said == *"($option) run $program, from the Debian package $package, which is not installed"* ]] ||
        { cat "$scratch/configure.log"; fail "$option failed without naming $program and $package"; }
    [[ $said == *"-D$option=OFF"* ]] || fail "the message does not say how to configure without $option"
    echo "without $program, $option stops: $(grep -m1 -o "The [^(]*($option) [^,]*, from the Debian package [^ ,]*" <<<"$said")"
done

configure "${programs[@]}" -- || { cat "$scratch/configure.log"; fail "the offscreen tests did not configure without ${programs[*]}"; }
echo "without ${programs[*]}, the offscreen tests configure"
