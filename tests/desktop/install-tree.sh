#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Installs the build into a scratch DESTDIR, stripped as the README does,
# and checks what a desktop and a software centre read from it: the menu
# entry, the icons it names, the metainfo, and the two programs, run from
# where they were installed.
#
#   install-tree.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

DESTDIR=$root cmake --install "$build" --prefix /usr/local --strip >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
# Nothing may land outside the prefix.
[ "$(ls "$root")" = usr ] && [ "$(ls "$root/usr")" = local ] ||
    fail "installed outside /usr/local: $(cd "$root" && find . -maxdepth 2)"

check_tree "$root" /usr/local "$version"
echo "installed tree under /usr/local checks out"
