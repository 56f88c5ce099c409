#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Builds the Debian package, reads its control fields and unpacks it into a
# scratch root, where the same checks as for an install must hold.
#
#   package.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1 version=$2 source_dir=$3
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

deb=$(pack "$build" "$scratch")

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
# The footer opens the home page through xdg-open where no portal does.
[[ ", $(field Recommends)," =~ ,\ xdg-utils[\ ,] ]] || fail "Recommends lacks xdg-utils"
# A Wayland desktop gets a native window only through Qt's Wayland plugin.
[[ ", $(field Recommends)," =~ ,\ qt6-wayland[\ ,] ]] || fail "Recommends lacks qt6-wayland"

# Every file belongs to root, as dpkg would install it.
if dpkg-deb --contents "$deb" | awk '$2 != "root/root"' | grep .; then
    fail "files not owned by root"
fi

dpkg-deb --extract "$deb" "$scratch/root"
check_tree "$scratch/root" /usr "$version"

package=$(field Package)
doc=$scratch/root/usr/share/doc/$package
/usr/bin/python3 "$here/dep5.py" "$doc/copyright" "$source_dir/LICENSE" ||
    fail "the copyright file does not say what it must"

# A native package's changelog: compressed with no name or time in the
# gzip header (bytes 3 to 7 zero), its newest entry this package's version
# by its maintainer.
changelog=$doc/changelog.gz
[ -f "$changelog" ] || fail "no $changelog"
[ "$(od -An -tx1 -N8 "$changelog" | tr -d ' ')" = 1f8b080000000000 ] ||
    fail "$changelog carries a name or a time stamp: $(od -An -tx1 -N8 "$changelog")"
zcat "$changelog" >"$scratch/changelog"
parsed() { dpkg-parsechangelog -l "$scratch/changelog" -S "$1"; }
[ "$(parsed Source)" = "$package" ] || fail "the changelog is of $(parsed Source), not $package"
[ "$(parsed Version)" = "$version" ] || fail "the changelog's newest entry is $(parsed Version)"
[ "$(parsed Maintainer)" = "$(field Maintainer)" ] ||
    fail "the changelog's entry is by $(parsed Maintainer), the package's maintainer is $(field Maintainer)"
echo "changelog: $(head -1 "$scratch/changelog")"
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) kB, checks out"
