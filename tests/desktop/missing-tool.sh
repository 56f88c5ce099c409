#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Configures the source with the tests on where one program they run is
# missing: the configuration must stop and name the program and the Debian
# package that brings it. The program is hidden by a PATH of links to
# everything else in /usr/bin, with the usual folders kept out of CMake's search.
#
#   missing-tool.sh SOURCE_DIR PROGRAM PACKAGE GENERATOR
set -euo pipefail
source_dir=$1 program=$2 package=$3 generator=$4
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
for tool in /usr/bin/*; do
    [ "${tool##*/}" = "$program" ] || ln -s "$tool" "$scratch/bin/"
done

status=0
PATH=$scratch/bin cmake -S "$source_dir" -B "$scratch/build" -G "$generator" \
    "-DCMAKE_IGNORE_PATH=/usr/bin;/bin;/usr/sbin;/sbin;/usr/local/bin;/usr/local/sbin" \
    >"$scratch/configure.log" 2>&1 || status=$?
[ $status -ne 0 ] || { cat "$scratch/configure.log"; fail "configured without $program"; }
# The message, with CMake's line breaks taken out.
said=$(tr -s ' \n' ' ' <"$scratch/configure.log")
[[ $said == *"The tests run $program, from the Debian package $package, which is not installed"* ]] ||
    { cat "$scratch/configure.log"; fail "the configuration failed without naming $program and $package"; }
[[ $said == *"-DBUILD_TESTING=OFF"* ]] || fail "the message does not say how to build without the tests"
echo "without $program the configuration stops: $(grep -m1 -o "The tests run [^,]*, from the Debian package [^,]*" <<<"$said")"
