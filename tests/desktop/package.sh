#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Builds the Debian package, reads its control fields and unpacks it into a
# scratch root, where the same checks as for an install must hold.
#
#   package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The package and CPack's staging tree go to the scratch folder, so that a
# run beside another leaves the build folder as it was.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $(ls "$scratch")"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libc6 fonts-liberation; do
    [[ ", $depends," =~ ,\ $needed[\ ,] ]] || fail "Depends lacks $needed"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# Every file belongs to root, as dpkg would install it.
if dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | grep .; then
    fail "files not owned by root"
fi

dpkg-deb --extract "$deb" "$scratch/root"
check_tree "$scratch/root" /usr "$version"
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) kB, checks out"
